/*
 * Sets up the alternate-mode node and prints its settings. The constructor attaches a page for
 * indexer types only and then fills the tree row. Print reads the mode from the registry first,
 * because the mode decides which items follow.
 */
#include "altmodel/nodes/UAppQdAltMode.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdAltMode::UAppQdAltMode(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(static_cast<enumTypeID>(55));
    const int t = qd::RegistryType(*this);
    if (qd::IsIndexerType(t))
        SetViewManager(qd::PageFactory::Create("vmQdAltMode", 4433, this, view, resources));
    _Initialize();
}

UAppQdAltMode::~UAppQdAltMode() = default;

int UAppQdAltMode::_Initialize() {
    // The help id is built from the same number, 4433, as the dialog in the constructor, so the
    // two must change together.
    qd::SetRow(*this, LoadStringA(kCaption), 3, static_cast<int>(kHelpIdBase + 4433));
    return 1;
}

void UAppQdAltMode::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 100, 300});
        IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
        RegistryIdType address[5] = {0x50A9, 0x2333, 0, 0, 0};
        TqlVariant v;
        // A missing registry or failed read gives -1, which matches no branch below, so the
        // section then has its heading and no items.
        const int mode = reg && reg->GetAttribute(address, ATTR_cvxValue, v) == S_OK ? static_cast<int>(v) : -1;
        // For modes 2 to 4 the mode's own row comes first, then that mode's items: mode 3, for
        // example, prints three rows in all.
        if (mode >= 2 && mode <= 4) qd::PrintItems(*this, job, {{1, 3, 0x50A9, 0x2333}});
        if (mode == 2)
            qd::PrintItems(*this, job,
                           {{1, 3, 0x50A7, 0x20C7}, {1, 3, 0x50A7, 0x2379}, {1, 3, 0x50A7, 0x23A2},
                            {1, 3, 0x50A7, 0x23A1}, {1, 3, 0x509A, 0x239C}, {1, 3, 0x509A, 0x239F},
                            {2, 3, 0x509A, 0x239D}, {1, 3, 0x509A, 0x239A}, {2, 3, 0x509A, 0x2399}});
        else if (mode == 3)
            qd::PrintItems(*this, job, {{1, 3, 0x50A7, 0x2374}, {1, 3, 0x507E, 0x211B}});
        else if (mode == 4)
            qd::PrintItems(*this, job,
                           {{1, 3, 0x50A7, 0x2373}, {1, 3, 0x50AA, 0x21C1}, {1, 3, 0x509A, 0x23B1},
                            {2, 3, 0x509A, 0x23B0}, {2, 3, 0x509A, 0x23AF}});
    }
    UAppNodeBase::Print(job);
}
