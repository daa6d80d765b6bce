#include "projmodel/motion/UApp3Jogs.h"

#include "projmodel/motion/MotionIds.h"
#include "projmodel/motion/vmJog.h"

namespace {
// A jog's key data (its name, time base and velocity) are worked out by the
// jog's calculation onto its plus initiate as the registry holds it
// (InitiateJogPlus); the command id of the same plus initiate
// (PlusInitiate, 52) carries none.
constexpr RegistryIdType kKeyDataParameter = 0x2F03;
}  // namespace

const motion::InstanceKind UApp3Jogs::kKind = {
    motion::ids::kJog, motion::ids::kJogInstance, kKeyDataParameter, UAppNodeBase::idJogs, UAppNodeBase::idJog,
    kCaption, 12, 13, vmJog::kDialog, "Jog #%d", 1, "Jogs_Window"};

UApp3Jogs::UApp3Jogs(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : FixedCollection(uapp, view, resources, kKind) {}

UApp3Jog::UApp3Jog(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : MotionInstance(uapp, view, resources, UApp3Jogs::kKind) {
    SetViewManager(new vmJog(vmJog::kDialog, this, view, resources));
}

UApp3Jog::~UApp3Jog() = default;

void UApp3Jog::Print(PrintJob* job) {
    if (PrintHead(job)) {
        m_columnPositions = {50, 75, 300};
        PrintRows(job, 2, 2, {{motion::ids::kName, 1}, {8212, 1}, {8197, 1}, {8195, 1}, {8196, 1}});
    }
    UAppNodeBase::Print(job);
}
