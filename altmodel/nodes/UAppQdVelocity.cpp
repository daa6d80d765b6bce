/*
 * Makes a tree node with a page for family types and prints three parameters in one section. The
 * constructor attaches the page before filling the row, and Print ends in the base class whatever
 * the print options say.
 */
#include "altmodel/nodes/UAppQdVelocity.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdVelocity::UAppQdVelocity(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idVelocity);
    const int t = qd::RegistryType(*this);
    if (qd::IsFamilyType(t))
        SetViewManager(qd::PageFactory::Create("vmQdVelocity", 4411, this, view, resources));
    _Initialize();
}

UAppQdVelocity::~UAppQdVelocity() = default;

int UAppQdVelocity::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 3, static_cast<int>(kHelpIdBase + 4411));
    return 1;
}

void UAppQdVelocity::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        // The middle item comes from object 20606, unlike its neighbours from 20654; the list
        // order is the print order.
        qd::PrintItems(*this, job, {{1, 2, 20654, 8496}, {1, 2, 20606, 8475}, {1, 2, 20654, 8220}});
    }
    UAppNodeBase::Print(job);
}
