/*
 * Puts the deceleration settings in the tree and prints three parameters of object 20654. The
 * constructor attaches a page for family types only, whereas the row and the printed section do
 * not depend on the type.
 */
#include "altmodel/nodes/UAppQdRamps.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdRamps::UAppQdRamps(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idAcceleration);
    const int t = qd::RegistryType(*this);
    if (qd::IsFamilyType(t))
        SetViewManager(qd::PageFactory::Create("vmQdRamps", 4410, this, view, resources));
    _Initialize();
}

UAppQdRamps::~UAppQdRamps() = default;

int UAppQdRamps::_Initialize() {
    // Built from 4410 directly, so the help id is set even without a page; the position node uses
    // -1 in that case.
    qd::SetRow(*this, LoadStringA(kCaption), 3, static_cast<int>(kHelpIdBase + 4410));
    return 1;
}

void UAppQdRamps::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        qd::PrintItems(*this, job, {{1, 2, 20654, 8267}, {1, 2, 20654, 8269}, {1, 2, 20654, 8427}});
    }
    UAppNodeBase::Print(job);
}
