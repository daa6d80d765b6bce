// Enters the hardware branch's node classes in the node factory, so that
// the root creates the branch, and the branch its children, by class name.
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/hardware/UApp3Hardware.h"

namespace {

template <class Node>
UAppNodeFactory::Scoped HardwareMaker(const char* name) {
    return UAppNodeFactory::Scoped{name, [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* { return new Node(u, v, r); }};
}

const void* RegisterHardwareNodes() {
    static UAppNodeFactory::Scoped makers[] = {
        HardwareMaker<UApp3Hardware>("UApp3Hardware"),
    };
    return makers;
}
[[maybe_unused]] const void* const g_hardwareNodes = RegisterHardwareNodes();

}  // namespace
