// Enters the node classes of gearing, torque mode, the virtual master, the
// cam tables and the capture, queue and profile pages in the node factory:
// the motion branch, the setup branch and the root's "Devices / Vars" node
// create them by class name.
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/motion/CamNodes.h"
#include "projmodel/motion/CaptureQueueProfile.h"
#include "projmodel/motion/GearingPage.h"
#include "projmodel/motion/TorqueModePage.h"
#include "projmodel/motion/VirtualMasterPage.h"

namespace motion_objects {

template <class Node>
UAppNodeFactory::Scoped Maker(const char* name) {
    return UAppNodeFactory::Scoped{name, [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* { return new Node(u, v, r); }};
}

const void* Register() {
    static UAppNodeFactory::Scoped makers[] = {
        Maker<UApp3Gear>("UApp3Gear"),
        Maker<UApp3TorqueMode>("UApp3TorqueMode"),
        Maker<UApp3VirtualMaster>("UApp3VirtualMaster"),
        Maker<UApp3Cams>("UApp3Cams"),
        Maker<UApp3Capture>("UApp3Capture"),
        Maker<UApp3Queue>("UApp3Queue"),
        Maker<UApp3Profiles>("UApp3Profiles"),
    };
    return makers;
}
[[maybe_unused]] const void* const g_registered = Register();

}  // namespace motion_objects
