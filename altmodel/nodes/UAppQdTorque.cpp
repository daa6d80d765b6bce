/*
 * Makes a tree node with a page for family types and prints four parameters of object 20650 in one
 * section. The page is attached before the row is filled, and printing ends in the base class even
 * when the section is skipped.
 */
#include "altmodel/nodes/UAppQdTorque.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdTorque::UAppQdTorque(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idCurrent);
    const int t = qd::RegistryType(*this);
    if (qd::IsFamilyType(t))
        SetViewManager(qd::PageFactory::Create("vmQdTorque", 4413, this, view, resources));
    _Initialize();
}

UAppQdTorque::~UAppQdTorque() = default;

int UAppQdTorque::_Initialize() {
    // The help id is fixed to dialog 4413, so the row has one even when the type got no page.
    qd::SetRow(*this, LoadStringA(kCaption), 3, static_cast<int>(kHelpIdBase + 4413));
    return 1;
}

void UAppQdTorque::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        qd::PrintItems(*this, job, {{1, 2, 20650, 8243}, {1, 2, 20650, 9133}, {1, 2, 20650, 9134}, {1, 2, 20650, 8641}});
    }
    UAppNodeBase::Print(job);
}
