// The Motion branch's children by registry type, revision and probe, over
// a small registry that holds only the objects a case names.
#include "projmodel/motion/UApp3Motion.h"
#include "tests/corelib/FakeRegistry.h"

#include <gtest/gtest.h>

namespace {

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : "|") + x;
    return s;
}

TEST(MotionBranch, ChildrenFollowTheProbesTypeAndRevision) {
    enum Has { kGearObject = 1, kGearRatio = 2, kCam = 4, kTorque = 8, kGearRatioInData = 16 };
    const std::string base = "UApp3Jogs|UApp3Homes|UApp3Indexes";
    const struct {
        int type, rev, has;
        std::string children;
    } cases[] = {
        {1, 28, 0, base},  // every project has jogs, homes and indexes
        {1, 28, kGearObject, base},  // a gear object without its ratio is no gearing
        {1, 28, kGearObject | kGearRatio | kCam, base + "|UApp3Gear|UApp3Cams"},
        {1, 28, kGearObject | kGearRatioInData, base + "|UApp3Gear"},
        {6, 28, kTorque, base + "|UApp3Profiles"},  // Kor-3 and Kor-4 modules: no torque mode
        {5, 28, kTorque, base},
        {8, 28, kTorque, base + "|UApp3TorqueMode"},
        {9, 12, kTorque, base + "|UApp3TorqueMode"},
        {9, 13, kTorque, base + "|UApp3TorqueMode|UApp3Profiles"},
        {7, 12, 0, base},  // profiles from revision 13 on their types
        {7, 13, 0, base + "|UApp3Profiles"},
        {21, 13, kCam, base + "|UApp3Cams|UApp3Profiles"},
        {8, 36, 0, base},
        {16, 13, kGearObject | kGearRatio | kCam | kTorque,
         base + "|UApp3Gear|UApp3Cams|UApp3TorqueMode|UApp3Profiles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.rev) + "/" + std::to_string(c.has));
        FakeRegistry reg;
        reg.registryType = c.type;
        reg.interfaceRev = c.rev;
        if (c.has & kGearObject) reg.Add(Addr({20537})).attrs[ATTR_cvxValue] = TqlVariant(0L);
        if (c.has & kGearRatio) reg.Add(Addr({20537, 8647})).attrs[ATTR_cvxValue] = TqlVariant(1L);
        if (c.has & kGearRatioInData) reg.Add(Addr({20537, 0x2525})).attrs[ATTR_cvxValue] = TqlVariant(1L);
        if (c.has & kCam) reg.Add(Addr({20623}));
        if (c.has & kTorque) reg.Add(Addr({20874}));
        EXPECT_EQ(Join(UApp3Motion::ChildClasses(&reg)), c.children);
    }
}

}  // namespace
