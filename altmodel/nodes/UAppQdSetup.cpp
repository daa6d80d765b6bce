/*
 * Shows the general drive setup as a tree node and prints eight settings. The page is attached for
 * indexer types only. The node id and caption number are the same as those of the base-type setup
 * node.
 */
#include "altmodel/nodes/UAppQdSetup.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdSetup::UAppQdSetup(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idSetup);
    const int t = qd::RegistryType(*this);
    if (qd::IsIndexerType(t))
        SetViewManager(qd::PageFactory::Create("vmQdSetup", 4402, this, view, resources));
    _Initialize();
}

UAppQdSetup::~UAppQdSetup() = default;

int UAppQdSetup::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 2, static_cast<int>(kHelpIdBase + 4402));
    // Part of _Initialize rather than of the constructor, so a later call hands the name on again.
    qd::HandAxisNameToContainer(*this);
    return 1;
}

void UAppQdSetup::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        // 8433 comes from object 20606, the one the motor node prints; the others come from 20649.
        qd::PrintItems(*this, job, {{1, 2, 20649, 9017}, {1, 2, 20649, 8432}, {1, 2, 20606, 8433}, {1, 2, 20649, 8657}, {1, 2, 20649, 8415}, {1, 2, 20649, 8265}, {1, 2, 20649, 9128}, {1, 2, 20649, 8261}});
    }
    UAppNodeBase::Print(job);
}
