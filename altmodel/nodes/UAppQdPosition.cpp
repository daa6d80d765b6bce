/*
 * Shows the position settings as a tree node whose page and printed items depend on the drive
 * type. Base types get page 4431 and two items, indexer types page 4409 and six; another type gets
 * neither page nor items.
 */
#include "altmodel/nodes/UAppQdPosition.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdPosition::UAppQdPosition(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idPosition);
    const int t = qd::RegistryType(*this);
    if (qd::IsBaseType(t))
        SetViewManager(qd::PageFactory::Create("vmQdPosition", 4431, this, view, resources));
    else if (qd::IsIndexerType(t))
        SetViewManager(qd::PageFactory::Create("vmQdPosition", 4409, this, view, resources));
    // Must come after SetViewManager, because _Initialize takes the help id from the attached
    // page.
    _Initialize();
}

UAppQdPosition::~UAppQdPosition() = default;

int UAppQdPosition::_Initialize() {
    // With no page there is no dialog number to add, so the help id is -1.
    const int help = GetViewManager() ? static_cast<int>(kHelpIdBase) + static_cast<int>(GetViewManager()->GetuiDialog()) : -1;
    qd::SetRow(*this, LoadStringA(kCaption), 3, help);
    return 1;
}

void UAppQdPosition::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        // The type is looked up again at print time, while the page stays the one chosen in the
        // constructor.
        const int t = qd::RegistryType(*this);
        if (qd::IsBaseType(t)) qd::PrintItems(*this, job, {{1, 2, 20645, 8525}, {1, 2, 20645, 8526}});
        else if (qd::IsIndexerType(t))
            qd::PrintItems(*this, job,
                           {{1, 2, 20645, 8211}, {1, 2, 20645, 8223}, {1, 2, 20645, 8430}, {1, 2, 20645, 8247},
                            {1, 2, 20645, 8525}, {1, 2, 20645, 8526}});
    }
    UAppNodeBase::Print(job);
}
