// The cam motion model on a registry built from the shipped description
// data, and the units of a cam's time.
#include <gtest/gtest.h>

#include "registry/calc/CalcCam.h"
#include "tests/registry/CalcTestHelpers.h"

TEST(CalcCam, ModelSplitsTheCamBetweenItsSegments) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    // Whole units: stored numbers are the user's numbers.
    SetByName(*reg, "DistUnits.Decimal", 0);
    SetByName(*reg, "VelocityUnits.Decimal", 0);
    SetByName(*reg, "AccelUnits.Decimal", 0);
    SetByName(*reg, "DistUnits.CharacteristicLength", 1);
    SetByName(*reg, "DistUnits.CharacteristicDistance", 1);
    SetByName(*reg, "VelocityUnits.TimeScale", 2);
    SetByName(*reg, "AccelUnits.TimeScale", 2);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x508F}, 0x95FF, 1), S_OK);
    SetByName(*reg, "Cam.1.TimeBase", 2);
    SetByName(*reg, "Cam.1.Vel", 10);
    SetByName(*reg, "Cam.1.Accel", 100);
    SetByName(*reg, "Cam.1.Decel", 300);
    SetByName(*reg, "Cam.1.Dist", 8);

    // A model of the same cam, run on the same registry.
    std::unique_ptr<KorBaseCalculationObject> object = CalcClassFactory::Default().Make(64, *reg, Addr{0x508F, 0x9501});
    ASSERT_TRUE(object);
    object->SetCalcId(0x9501);
    object->SetRegAddr(Addr{0x508F, 0x9501});
    object->SetRegistry(reg->GetRegistryInterface());
    ASSERT_EQ(object->Invoke(), 1);
    auto* cam = dynamic_cast<CalcCam*>(object.get());
    ASSERT_NE(cam, nullptr);
    // The segments meet where a triangle would peak: 8·300/400 and 8·100/400.
    EXPECT_DOUBLE_EQ(cam->GetProfile().AccelSegment().GetMaxDistance(), 6);
    EXPECT_DOUBLE_EQ(cam->GetProfile().DecelSegment().GetMaxDistance(), 2);
    object->ReleaseRegistry();

    // The time on time base 2 is a cam's: seconds with six decimals.
    EXPECT_EQ(IntByName(*reg, "Cam.1.IndexTime", ATTR_UnitsSelection), 0x5171);
    SetByName(*reg, "Cam.1.TimeBase", 1);
    EXPECT_EQ(IntByName(*reg, "Cam.1.IndexTime", ATTR_UnitsSelection), 0x5117);
}
