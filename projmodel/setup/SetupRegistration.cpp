// Enters the setup branch's node classes in the node factory, so that the
// root and the branch create them by class name.
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/setup/DriveEncoderPage.h"
#include "projmodel/setup/DualLoopPage.h"
#include "projmodel/setup/KorMotorPage.h"
#include "projmodel/setup/LimitPages.h"
#include "projmodel/setup/MasterUnitsPage.h"
#include "projmodel/setup/NvmPage.h"
#include "projmodel/setup/RecoveryShuntAdvance.h"
#include "projmodel/setup/TuningPage.h"
#include "projmodel/setup/UApp3Setup.h"
#include "projmodel/setup/UserUnitsPage.h"

#include <array>

namespace {

// Binds one node class to the name under which the factory creates it. The name is plain text, so
// it must match the string that UApp3Setup::AddBranch passes; the compiler does not check this.
template <class Node>
UAppNodeFactory::Scoped SetupMaker(const char* name) {
    // Captures nothing: the class to build comes in through the template parameter alone, and each
    // call makes a new node on the heap.
    return UAppNodeFactory::Scoped{name, [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* { return new Node(u, v, r); }};
}

const void* RegisterSetupNodes() {
    // Static storage keeps these objects alive until the program ends. A plain local array would
    // be destroyed on return and leave the caller with a dangling pointer.
    static UAppNodeFactory::Scoped makers[] = {
        SetupMaker<UApp3Setup>("UApp3Setup"),
        SetupMaker<UApp3UserUnits>("UApp3UserUnits"),
        SetupMaker<UApp3MasterUnits>("UApp3MasterUnits"),
        SetupMaker<UApp3Position>("UApp3Position"),
        SetupMaker<UApp3Velocity>("UApp3Velocity"),
        SetupMaker<UApp3Acceleration>("UApp3Acceleration"),
        SetupMaker<UApp3Torque>("UApp3Torque"),
        SetupMaker<UApp3Current>("UApp3Current"),
        SetupMaker<UApp3Recovery>("UApp3Recovery"),
        SetupMaker<UApp3Shunt>("UApp3Shunt"),
        SetupMaker<UApp3Advance>("UApp3Advance"),
        SetupMaker<UApp3KorMotor>("UApp3KorMotor"),
        SetupMaker<UApp3Tuning>("UApp3Tuning"),
        SetupMaker<UApp3DualLoop>("UApp3DualLoop"),
        SetupMaker<UApp3Nvm>("UApp3Nvm"),
        SetupMaker<UApp3DriveEncoder>("UApp3DriveEncoder"),
    };
    return makers;
}
// Initializing this pointer is what runs the registration; its value is not read here.
[[maybe_unused]] const void* const g_setupNodes = RegisterSetupNodes();

}  // namespace
