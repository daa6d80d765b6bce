// Enters the motion branch's node classes in the node factory, so that the
// root and the branch create them by class name.
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/motion/UApp3Homes.h"
#include "projmodel/motion/UApp3Indexes.h"
#include "projmodel/motion/UApp3Jogs.h"
#include "projmodel/motion/UApp3Motion.h"

namespace {

template <class Node>
UAppNodeFactory::Scoped MotionMaker(const char* name) {
    return UAppNodeFactory::Scoped{name, [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* { return new Node(u, v, r); }};
}

const void* RegisterMotionNodes() {
    static UAppNodeFactory::Scoped makers[] = {
        MotionMaker<UApp3Motion>("UApp3Motion"),
        MotionMaker<UApp3Jogs>("UApp3Jogs"),
        MotionMaker<UApp3Homes>("UApp3Homes"),
        MotionMaker<UApp3Indexes>("UApp3Indexes"),
    };
    return makers;
}
[[maybe_unused]] const void* const g_motionNodes = RegisterMotionNodes();

}  // namespace
