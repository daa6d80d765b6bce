/*
 * Adds the home settings to the tree and to the printed report. The constructor sets the node id,
 * looks up the drive type to decide on a page, and fills the row; Print writes the node's own
 * section and then hands on to the base class.
 */
#include "altmodel/nodes/UAppQdHome.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdHome::UAppQdHome(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idHome);
    // Only indexer types get a page; on another type the node still gets its row and help id.
    const int t = qd::RegistryType(*this);
    if (qd::IsIndexerType(t))
        SetViewManager(qd::PageFactory::Create("vmQdHome", 4404, this, view, resources));
    _Initialize();
}

UAppQdHome::~UAppQdHome() = default;

int UAppQdHome::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 11, static_cast<int>(kHelpIdBase + 4404));
    return 1;
}

void UAppQdHome::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x08)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 100, 300});
        constexpr RegistryIdType h = 20499;
        // The first two numbers of an entry are column indexes: {1, 3} uses 75 and 300, {2, 3}
        // indents the label to 100.
        qd::PrintItems(*this, job,
                       {{1, 3, h, 9080}, {1, 3, h, 8255}, {1, 3, h, 9031}, {2, 3, h, 9030}, {1, 3, h, 8254},
                        {1, 3, h, 8253}, {2, 3, h, 8252}, {1, 3, h, 8197}, {1, 3, h, 8195}, {1, 3, h, 8196},
                        {1, 3, h, 8899}, {1, 3, h, 8251}, {2, 3, h, 8449}, {1, 3, h, 8219}});
    }
    UAppNodeBase::Print(job);
}
