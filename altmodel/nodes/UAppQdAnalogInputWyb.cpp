/*
 * Sets up the analog-input node for drives with a user range and prints its items. The registry
 * type chooses between two dialogs, and an indexer type also needs module revision 30 or later to
 * get a page. The report adds two more items for indexer types.
 */
#include "altmodel/nodes/UAppQdAnalogInputWyb.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdAnalogInputWyb::UAppQdAnalogInputWyb(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idAnalogIn);
    const int t = qd::RegistryType(*this);
    const int rev = qd::ModuleRev(*this);
    // Base types get dialog 4461 at any revision. Type 14 gets 4472 at revision 30 and no page at
    // 29.
    if (qd::IsBaseType(t))
        SetViewManager(qd::PageFactory::Create("vmQdAnalogInputWyb", 4461, this, view, resources));
    else if (qd::IsIndexerType(t) && rev >= 30)
        SetViewManager(qd::PageFactory::Create("vmQdAnalogInputWyb", 4472, this, view, resources));
    _Initialize();
}

UAppQdAnalogInputWyb::~UAppQdAnalogInputWyb() = default;

int UAppQdAnalogInputWyb::_Initialize() {
    const int t = qd::RegistryType(*this);
    // Worked out from the type alone, without asking the page or the revision, so these two
    // numbers must be kept in step with the dialogs in the constructor.
    const int help = qd::IsBaseType(t) ? static_cast<int>(kHelpIdBase) + 4461 : qd::IsIndexerType(t) ? static_cast<int>(kHelpIdBase) + 4472 : -1;
    qd::SetRow(*this, LoadStringA(kCaption), 21, help);
    return 1;
}

void UAppQdAnalogInputWyb::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x04)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 100, 300});
        qd::PrintItems(*this, job,
                       {{1, 3, 0x5035, 0x233A}, {1, 3, 0x5035, 0x2045}, {1, 3, 0x5035, 0x203A}, {1, 3, 0x5035, 0x21B6},
                        {1, 3, 0x5035, 0x21B8}, {1, 3, 0x5035, 0x21B7}, {1, 3, 0x5035, 0x21B9}, {1, 3, 0x50B2, 0x23D1},
                        {2, 3, 0x50B2, 0x23D0}, {2, 3, 0x50B2, 0x23CF}});
        // The type is read again at print time, and the extra rows continue the same section with
        // the same columns.
        if (qd::IsIndexerType(qd::RegistryType(*this)))
            qd::PrintItems(*this, job, {{1, 3, 0x5035, 0x23E3}, {1, 3, 0x50B2, 0x20ED}});
    }
    UAppNodeBase::Print(job);
}
