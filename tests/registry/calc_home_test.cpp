// Home offsets and the register-mapped drives' index values on registries
// built from the shipped description data.
#include <gtest/gtest.h>

#include "registry/calc/CalcHome.h"
#include "registry/calc/CalcIndexQd.h"
#include "tests/registry/CalcTestHelpers.h"

// Home and Index.0 get the same velocity and deceleration and must arrive at the same stopping
// offset, so a change to one calculation that leaves the other behind shows up here.
TEST(CalcHome, StoppingOffsetOfTheDrives) {
    struct Case {
        const char* what;
        int timeBase, velocity, decel, distDecimals, velDecimals;
        // The expected offset is in stored counts, with the distance decimals applied and then
        // rounded away from zero: 0.304 at two decimals is 30.4 counts and gives 31, while 0.504
        // gives 51 and the backwards move -51.
        int offset;
    };
    // With time base 1 the stored 100 works as 100 units/s², so 10/s needs 10²/(2·100) = 0.5 to
    // stop. The velocity decimals case stores 100 for 10.0 and must therefore land on the same 51.
    const Case cases[] = {
        // 600 units/min is 10/s; 100 ms per 1000 units/min is 166.67/s²:
        // 0.0004·10 + 10²/(2·166.67) = 0.304, rounded up.
        {"per minute", 60, 600, 100, 0, 0, 1},
        {"per minute, two distance decimals", 60, 600, 100, 2, 0, 31},
        {"per second", 1, 10, 100, 2, 0, 51},  // 0.004 + 0.5
        {"backwards", 1, -10, 100, 2, 0, -51},
        {"velocity decimals", 1, 100, 100, 2, 1, 51},
        {"no velocity", 60, 0, 100, 0, 0, 0},
        {"no deceleration", 60, 600, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reg = MakeRegistry(REG_KORWYB, 30);
        ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x5007}, 0x80FF, 0), S_OK);
        // The start value also lets the cases that expect 0 tell a written zero from a result that
        // was never calculated.
        SetByName(*reg, "Home.cvxCalculatedOffset", 12345);  // must be replaced
        SetByName(*reg, "UserUnit.TimeBase", c.timeBase);
        SetByName(*reg, "UserUnit.DistDecimal", c.distDecimals);
        SetByName(*reg, "UserUnit.VelDecimal", c.velDecimals);
        SetByName(*reg, "UserUnit.AccelDecimal", 0);
        // The units are in place before this loop, so once Decel is written the calculation has
        // its complete input and the offset can be read.
        for (const char* object : {"Home", "Index.0"}) {
            SetByName(*reg, std::string(object) + ".Vel", c.velocity);
            SetByName(*reg, std::string(object) + ".Decel", c.decel);
            EXPECT_EQ(IntByName(*reg, std::string(object) + ".cvxCalculatedOffset"), c.offset) << object;
        }
    }
}

TEST(CalcHome, DriveIndexProfileInUserUnits) {
    auto reg = MakeRegistry(REG_KORWYB, 30);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x5007}, 0x80FF, 0), S_OK);
    SetByName(*reg, "UserUnit.TimeBase", 1);
    SetByName(*reg, "UserUnit.Scale", 10);
    SetByName(*reg, "UserUnit.DistDecimal", 1);
    SetByName(*reg, "UserUnit.VelDecimal", 1);
    SetByName(*reg, "UserUnit.AccelDecimal", 0);  // 100 units/s/s as stored
    SetByName(*reg, "Index.0.Type", 0);
    SetByName(*reg, "Index.0.Vel", 100);
    SetByName(*reg, "Index.0.Accel", 100);
    SetByName(*reg, "Index.0.Decel", 100);
    SetByName(*reg, "Index.0.Dist", 100);
    // Velocity and distance are stored with one decimal, so 100 means 10.0 for both. Reaching 10/s
    // at 100/s² takes 0.1 s and covers 0.5; with the same again for stopping, 9.0 units remain at
    // 10/s, which is 0.9 s, and the whole move takes 1.1 s.
    EXPECT_EQ(TextByName(*reg, "Index.0.cvxAccelDist"), "0.5");
    EXPECT_EQ(TextByName(*reg, "Index.0.cvxAtVelTime"), "0.9000");
    EXPECT_EQ(TextByName(*reg, "Index.0.cvxIdxDist"), "10.0");
    EXPECT_EQ(TextByName(*reg, "Index.0.cvxIdxTime"), "1.1000");
    EXPECT_EQ(TextByName(*reg, "Index.0.cvxPeakVel"), "10.0");
    SetByName(*reg, "Index.0.Type", 7);  // no such move
    // A rejected type yields a bare 0, not 0.0, and must replace the results of the valid move
    // before it.
    EXPECT_EQ(TextByName(*reg, "Index.0.cvxIdxDist"), "0");
    EXPECT_EQ(TextByName(*reg, "Index.0.cvxPeakVel"), "0");
}

TEST(CalcHome, ModuleHomeOffsetBySign) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x5013}, 0x88FF, 0), S_OK);
    SetByName(*reg, "DistUnits.Decimal", 0);
    SetByName(*reg, "DistUnits.CharacteristicLength", 1);
    SetByName(*reg, "DistUnits.CharacteristicDistance", 4000);
    SetByName(*reg, "VelocityUnits.TimeScale", 2);
    SetByName(*reg, "AccelUnits.TimeScale", 2);
    SetByName(*reg, "Home.0.TimeBase", 2);
    SetByName(*reg, "Home.0.Decel", 100);
    SetByName(*reg, "Home.0.Vel", 10);
    // The amount itself is not pinned, only that it is positive; the later checks compare against
    // it, so they test sign and symmetry.
    const int64_t forward = IntByName(*reg, "Home.0.cvxCalculatedOffset");
    EXPECT_GT(forward, 0);
    EXPECT_EQ(IntByName(*reg, "Home.0.CalculatedOffset"), forward);
    SetByName(*reg, "Home.0.Vel", -10);
    // The cvx value follows the direction of the velocity, while CalculatedOffset keeps the
    // magnitude for both directions.
    EXPECT_EQ(IntByName(*reg, "Home.0.cvxCalculatedOffset"), -forward);
    EXPECT_EQ(IntByName(*reg, "Home.0.CalculatedOffset"), forward);
    for (const char* zero : {"Home.0.Vel", "Home.0.Decel"}) {
        // Both inputs are restored on each pass, so that exactly one of them is zero when the
        // offsets are read.
        SetByName(*reg, "Home.0.Vel", 10);
        SetByName(*reg, "Home.0.Decel", 100);
        SetByName(*reg, zero, 0);
        EXPECT_EQ(IntByName(*reg, "Home.0.cvxCalculatedOffset"), 0) << zero;
        EXPECT_EQ(IntByName(*reg, "Home.0.CalculatedOffset"), 0) << zero;
    }
    // The key data name the reference and show the offset and the velocity
    // in the project's units, the velocity at the velocity units' decimals
    // the calculation takes it at.
    SetByName(*reg, "Home.0.SpecifiedOffset", 5);
    // The last pass of the loop left Vel at 10 counts, which two velocity decimals show as 0.10.
    EXPECT_EQ(TextByName(*reg, "Home.0.Initiate", ATTR_cvxKeyData), ",Sensor,SpecifiedOffset=5 revs,Vel=0.10 revs/s");
}

TEST(CalcHome, ZeroScalingsGiveNoOffset) {
    CalcHome::Input in{};
    in.timeBase = 2;
    in.velTimeScale = 2;
    in.accelTimeScale = 2;
    in.velocity = 10;
    in.deceleration = 100;
    in.charDistance = 4000;
    in.charLength = 0;  // no scaling set: no infinity, no NaN
    EXPECT_EQ(CalcHome::StopOffset(in), 0);
    // The length is made valid again so that the time scale is the only bad input left.
    in.charLength = 1;
    in.velTimeScale = 0;  // an unknown time scale
    EXPECT_EQ(CalcHome::StopOffset(in), 0);
    // A result beyond the 32-bit range must stop at the largest signed value and not wrap round.
    EXPECT_EQ(CalcIndexQd::CalculatedOffset(1e300, 1e-300, 1, 9, 0, 0), 2147483647);
}
