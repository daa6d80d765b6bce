/*
 * Makes a tree node whose page depends on the drive type and module revision, and prints two bit
 * masks as lists of On and Off. The constructor sets the node id, attaches a page if the type
 * allows one, and fills the row last. Print reads both masks from the registry and then hands over
 * to the base class.
 */
#include "altmodel/nodes/UAppQdTeach.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdTeach::UAppQdTeach(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(static_cast<enumTypeID>(55));
    const int t = qd::RegistryType(*this);
    const int rev = qd::ModuleRev(*this);
    // Base types get the page at any revision, indexer types from revision 30 on: an indexer at 29
    // still gets its row, but no page here.
    if (qd::IsBaseType(t) || (qd::IsIndexerType(t) && rev >= 30))
        SetViewManager(qd::PageFactory::Create("vmQdTeach", 4459, this, view, resources));
    _Initialize();
}

UAppQdTeach::~UAppQdTeach() = default;

int UAppQdTeach::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 3, static_cast<int>(kHelpIdBase + 4459));
    return 1;
}

namespace {
// The index is the bit number in the printed masks, so the order is fixed: bit 0 is "Define Home",
// bit 7 "Set Position Limit".
const char* const kTeachLabels[8] = {"Define Home",
                                     "Set Analog In Position",
                                     "Set Analog In Voltage",
                                     "Set Analog Out Ch1 Position",
                                     "Set Analog Out Ch1 Voltage",
                                     "Set Analog Out Ch2 Position",
                                     "Set Analog Out Ch2 Voltage",
                                     "Set Position Limit"};
}  // namespace

void UAppQdTeach::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x01)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 100, 300});
        IRegistry* reg = GetUApp() ? GetUApp()->GetIRegistry() : nullptr;
        const struct {
            RegistryIdType parameter;
            const char* title;
        } bitmaps[2] = {{9173, "Teach Min"}, {9172, "Teach Max"}};
        for (const auto& b : bitmaps) {
            RegistryIdType address[5] = {20658, b.parameter, 0, 0, 0};
            TqlVariant v;
            // A mask that can't be read is left out with its title; the other one is still tried.
            if (!reg || reg->GetAttribute(address, ATTR_cvxValue, v) != S_OK) continue;
            // A value of 5 (binary 101) prints On for "Define Home" and "Set Analog In Voltage"
            // and Off for the other six.
            const unsigned bits = static_cast<unsigned>(static_cast<int>(v));
            job->AddLineAtCP(b.title, 75, nullptr);
            for (unsigned i = 0; i < 8; ++i) {
                job->AddLine(kTeachLabels[i], 100, job->GetY(), nullptr);
                job->AddLineAtCP((bits >> i) & 1 ? "On" : "Off", 300, nullptr);
            }
        }
    }
    UAppNodeBase::Print(job);
}
