// Motion units on registries built from the shipped description data: the
// unit texts, places and limits they publish, the texts of the units pages,
// and parameters (and the pages bound to them) following a change.
#include <gtest/gtest.h>

#include "tests/registry/UnitsFixture.h"

namespace {

// Item numbers of the motion units under object 0x5100, where their published limits are read.
constexpr int kDistance = 0x5101, kVelocity = 0x5102, kAccel = 0x5103, kTorque = 0x510F, kMasterDist = 0x5117,
              kMasterVel = 0x512B;

// The distance counts in the last decimal place: 10000 at four decimals is 1.0000 per length, 500
// at two is 5.00. A failed ASSERT leaves only this helper, and the calling test goes on with the
// settings written so far.
void SetDistanceUnits(CoRegistry& reg, const char* name, int decimals, int distance, int length) {
    ASSERT_EQ(SetByName(reg, "DistUnits.Name", TqlVariant(name)), S_OK);
    ASSERT_EQ(SetByName(reg, "DistUnits.Decimal", TqlVariant(static_cast<unsigned short>(decimals))), S_OK);
    ASSERT_EQ(SetByName(reg, "DistUnits.CharacteristicDistance", TqlVariant(distance)), S_OK);
    ASSERT_EQ(SetByName(reg, "DistUnits.CharacteristicLength", TqlVariant(length)), S_OK);
}

TEST(UnitsDistance, ReferenceResolutionAndRangeTexts) {
    auto reg = MakeUnitsRegistry();
    // With the flag at 0 the resolution uses 2048 encoder lines, whatever custom line count is
    // stored. The expected 0.000122 depends on it.
    ASSERT_EQ(SetByName(*reg, "UserDefinedMotorData.CustomMotorFlag", TqlVariant(0)), S_OK);
    SetDistanceUnits(*reg, "in", 4, 10000, 1);
    // The revolution names the axis's positive direction: CW, or CCW reversed.
    const struct {
        int direction;
        const char* name;
        const char* reference;
    } directions[] = {{1, "CCW", "1 Rev CCW = 1.0000 in"}, {0, "CW", "1 Rev CW = 1.0000 in"}};
    for (const auto& d : directions) {
        ASSERT_EQ(SetByName(*reg, "MotorAxis.PositiveDirection", TqlVariant(d.direction)), S_OK);
        EXPECT_EQ(TextByName(*reg, "MotorAxis.PositiveDirection", ATTR_cvxValueString), d.name);
        // Only the direction was written since the last check, so the reference text follows the
        // axis setting as well as the distance settings.
        EXPECT_EQ(TextByName(*reg, "DistUnits.cvxReference"), d.reference);
    }
    // 1.0 in per revision over 4 x 2048 counts.
    EXPECT_EQ(TextByName(*reg, "DistUnits.cvxResolution"), "One Encoder Count = 0.000122 in");
    EXPECT_EQ(TextByName(*reg, "DistUnits.cvxRange"), "Range +/- 99999.9999 in");
    IUnitsObject* units = UnitsOf(*reg, kDistance);
    // The raw value counts in the last of the four decimals set above: 12345 / 10^4 = 1.2345.
    EXPECT_EQ(Format(units, 12345), "1.2345 in");
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, kDistance}, ATTR_Min), -2147483647 - 1);
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, kDistance}, ATTR_Max), 2147483647);
}

// A custom motor has lines x 10^exponent encoder lines, and each line gives four counts. For 1000
// and 2 that is 400000 counts, so 1.0 in / 400000 = 0.0000025, shown rounded as 0.000003.
TEST(UnitsDistance, EncoderLinesOfACustomMotor) {
    auto reg = MakeUnitsRegistry();
    SetDistanceUnits(*reg, "in", 4, 10000, 1);
    struct Case {
        int flag, lines, exponent;
        const char* resolution;
    } cases[] = {
        {1, 1000, 2, "One Encoder Count = 0.000003 in"},  // 1.0 / (4 x 100000)
        {1, 1000, 0, "One Encoder Count = 0.000250 in"},  // 1.0 / (4 x 1000)
        {0, 1000, 2, "One Encoder Count = 0.000122 in"},  // not custom: 2048 lines
    };
    for (const Case& c : cases) {
        // The last case still writes 1000 lines and exponent 2; with the flag at 0 they are stored
        // but have no effect on the text.
        ASSERT_EQ(SetByName(*reg, "UserDefinedMotorData.EncoderLinesPerRev", TqlVariant(c.lines)), S_OK);
        ASSERT_EQ(SetByName(*reg, "UserDefinedMotorData.EncoderLinesPerRevExponent", TqlVariant(c.exponent)), S_OK);
        ASSERT_EQ(SetByName(*reg, "UserDefinedMotorData.CustomMotorFlag", TqlVariant(c.flag)), S_OK);
        EXPECT_EQ(TextByName(*reg, "DistUnits.cvxResolution"), c.resolution) << c.flag << " " << c.exponent;
    }
}

TEST(UnitsDistance, ParametersAndTheirPagesFollowTheSettings) {
    auto reg = MakeUnitsRegistry();
    // This raw value is never written again. What changes below is how it is shown: at two
    // decimals 123 reads 1.23 mm.
    ASSERT_EQ(SetByName(*reg, "Home.LimitDist", TqlVariant(123)), S_OK);
    MessageLog page;
    RegNode* node = reg->GetRegNode("Home.LimitDist", -1);
    ASSERT_NE(node, nullptr);
    IDataPublisher* publisher = nullptr;
    ASSERT_EQ(reg->GetPublisher(Addr{0x5013, 0x203C}, publisher), S_OK);
    ASSERT_EQ(publisher->Subscribe(page.Handle(), ATTR_cvxValue, 0, 1), S_OK);
    // Empties the log of whatever arrived while subscribing, so that a message found later belongs
    // to the change of units.
    page.Take();

    SetDistanceUnits(*reg, "mm", 2, 500, 1);
    EXPECT_EQ(TextByName(*reg, "Home.LimitDist", ATTR_UnitString), "mm");
    EXPECT_EQ(IntByName(*reg, "Home.LimitDist", ATTR_LSBDigits), 2);
    EXPECT_EQ(TextByName(*reg, "Home.LimitDist", ATTR_cvxValueString), "1.23 mm");
    // The page bound to the parameter was told, by a posted message.
    bool told = false;
    // Other messages may be in the log and their number is not fixed, so one match is enough.
    for (const auto& m : page.Take()) told = told || m.msg == CoRegistryAttributeChangedMsg();
    EXPECT_TRUE(told);
    // The page is destroyed before the registry, being declared after it, so the subscription is
    // ended while its handle is still valid.
    publisher->Unsubscribe(page.Handle(), ATTR_cvxValue);
}

// The unit is the distance name, cut to seven characters, a slash and a letter for the time scale:
// 3 gives m, 2 gives s and others give "?". At one unit per revolution 1000 RPM is 1000.00 per
// minute or 1000 / 60 = 16.666 per second, which is cut to 16.66 and not rounded to 16.67. An
// unknown scale keeps the figure for minutes.
TEST(UnitsVelocity, UnitTextFromNameAndTimeScale) {
    auto reg = MakeUnitsRegistry();
    SetDistanceUnits(*reg, "revs", 4, 10000, 1);
    ASSERT_EQ(SetByName(*reg, "VelocityUnits.ScalingEnable", TqlVariant(0)), S_OK);
    ASSERT_EQ(SetByName(*reg, "VelocityUnits.Decimal", TqlVariant(static_cast<unsigned short>(2))), S_OK);
    struct Case {
        const char* distName;
        int timeScale;
        const char* unit;
        const char* reference;
    } cases[] = {
        {"revs", 3, "revs/m", "1000 RPM = 1000.00 revs/m"},
        {"revs", 2, "revs/s", "1000 RPM = 16.66 revs/s"},  // truncated toward zero
        {"revs", 5, "revs/?", "1000 RPM = 1000.00 revs/?"},
        {"centimetre", 2, "centime/s", "1000 RPM = 16.66 centime/s"},  // cut to seven
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetByName(*reg, "DistUnits.Name", TqlVariant(c.distName)), S_OK);
        ASSERT_EQ(SetByName(*reg, "VelocityUnits.TimeScale", TqlVariant(c.timeScale)), S_OK);
        EXPECT_EQ(TextByName(*reg, "VelocityUnits.Name"), c.unit);
        EXPECT_EQ(TextByName(*reg, "cvxUnits.Uvelocity", ATTR_UnitString), c.unit);
        // The cut to seven characters applies to the unit only: the name written back two lines on
        // is the full "centimetre".
        EXPECT_EQ(TextByName(*reg, "VelocityUnits.cvxReference"), c.reference);
        // Scaling off: the distance name and a scale of 1 are written back.
        EXPECT_EQ(TextByName(*reg, "VelocityUnits.ScaledDistanceName"), c.distName);
        EXPECT_EQ(IntByName(*reg, "VelocityUnits.DistVelScale"), 1);
    }
    EXPECT_EQ(TextByName(*reg, "VelocityUnits.cvxRange"), "Range +/- 9999.99 centime/s");
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, kVelocity}, ATTR_Max), 999999999);
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, kVelocity}, ATTR_Min), -999999999);
    // Home.Vel uses the velocity units.
    ASSERT_EQ(SetByName(*reg, "Home.Vel", TqlVariant(1500)), S_OK);
    // Uses the last case's settings, which are still in force: 1500 at two decimals is 15.00, per
    // second.
    EXPECT_EQ(TextByName(*reg, "Home.Vel", ATTR_cvxValueString), "15.00 centime/s");
}

TEST(UnitsVelocity, ScaledNameWhenScalingIsOn) {
    auto reg = MakeUnitsRegistry();
    SetDistanceUnits(*reg, "revs", 4, 10000, 1);
    ASSERT_EQ(SetByName(*reg, "VelocityUnits.TimeScale", TqlVariant(3)), S_OK);
    // While scaling is off every run writes the distance name and a scale of 1.
    ASSERT_EQ(SetByName(*reg, "VelocityUnits.ScalingEnable", TqlVariant(1)), S_OK);
    // The name and scale have to be written after scaling is switched on, or the next run would
    // replace them with "revs" and 1.
    ASSERT_EQ(SetByName(*reg, "VelocityUnits.ScaledDistanceName", TqlVariant("inch")), S_OK);
    ASSERT_EQ(SetByName(*reg, "VelocityUnits.DistVelScale", TqlVariant(4)), S_OK);
    EXPECT_EQ(TextByName(*reg, "VelocityUnits.Name"), "inch/m");
    // The scale divides: 1000 / 4 = 250. No velocity decimals are set in this test, so the two
    // places come from the description data.
    EXPECT_EQ(TextByName(*reg, "VelocityUnits.cvxReference"), "1000 RPM = 250.00 inch/m");
}

// The unit is the velocity name with a second time part: 1 gives ms, 2 gives s and others give
// "?". The reference is 100 revs/min per millisecond, so per second it is 100 x 1000 = 100000.0;
// an unknown scale keeps the 100.0.
TEST(UnitsAcceleration, FollowsTheVelocityName) {
    auto reg = MakeUnitsRegistry();
    SetDistanceUnits(*reg, "revs", 4, 10000, 1);
    ASSERT_EQ(SetByName(*reg, "VelocityUnits.ScalingEnable", TqlVariant(0)), S_OK);
    ASSERT_EQ(SetByName(*reg, "VelocityUnits.TimeScale", TqlVariant(3)), S_OK);
    ASSERT_EQ(SetByName(*reg, "AccelUnits.Decimal", TqlVariant(static_cast<unsigned short>(1))), S_OK);
    struct Case {
        int accelTime;
        const char* unit;
        const char* reference;
    } cases[] = {
        {1, "revs/m/ms", "100 revs/min/ms = 100.0 revs/m/ms"},
        {2, "revs/m/s", "100 revs/min/ms = 100000.0 revs/m/s"},
        {0, "revs/m/?", "100 revs/min/ms = 100.0 revs/m/?"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetByName(*reg, "AccelUnits.TimeScale", TqlVariant(c.accelTime)), S_OK);
        EXPECT_EQ(TextByName(*reg, "AccelUnits.Name"), c.unit);
        EXPECT_EQ(TextByName(*reg, "AccelUnits.cvxReference"), c.reference);
    }
    // The lower limit is 0, unlike the velocity's, which mirrors its upper limit.
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, kAccel}, ATTR_Min), 0);
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, kAccel}, ATTR_Max), 2147483647);
    // A change of the distance name reaches the acceleration through the velocity name.
    ASSERT_EQ(SetByName(*reg, "DistUnits.Name", TqlVariant("mm")), S_OK);
    // The "?" is left from the last case, which set the acceleration time scale to 0; only the
    // distance part has changed.
    EXPECT_EQ(TextByName(*reg, "AccelUnits.Name"), "mm/m/?");
}

TEST(UnitsTorque, NameDecimalsAndLimits) {
    auto reg = MakeUnitsRegistry();
    ASSERT_EQ(SetByName(*reg, "TorqueUnits.Name", TqlVariant("Nm")), S_OK);
    ASSERT_EQ(SetByName(*reg, "TorqueUnits.Decimal", TqlVariant(static_cast<unsigned short>(1))), S_OK);
    // One decimal was set above, so raw 25 reads 2.5.
    EXPECT_EQ(Format(UnitsOf(*reg, kTorque), 25), "2.5 Nm");
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, kTorque}, ATTR_Max), 100000);
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, kTorque}, ATTR_Min), -100000);
    EXPECT_EQ(TextByName(*reg, "TorqueUnits.cvxReference"), "");
}

// The upper limit is divided by ten once for each digit of counts over distance. For 8192 / 1 that
// is four times: 2147483647 / 10000 = 214748, and 214748 x 8192 = 1759215616 still fits in 32
// bits. A zero on either side, or a ratio of 1, leaves the full limit.
TEST(UnitsMasterDist, LimitsKeepCountsWithin32Bits) {
    auto reg = MakeUnitsRegistry();
    struct Case {
        int distance, counts;
        int64_t max;
    } cases[] = {
        {1, 8192, 214748},       // four times ten
        {1, 0, 2147483647},
        {0, 8192, 2147483647},
        {8192, 8192, 2147483647},
        {-5, 100, 2147483647},   // a negative distance never reaches the counts
    };
    for (const Case& c : cases) {
        // Both settings are written before anything is read, since in between the counts of this
        // case stand beside the distance of the one before.
        ASSERT_EQ(SetByName(*reg, "MasterDistUnits.Counts", TqlVariant(c.counts)), S_OK);
        ASSERT_EQ(SetByName(*reg, "MasterDistUnits.CharacteristicDistance", TqlVariant(c.distance)), S_OK);
        EXPECT_EQ(IntOf(*reg, Addr{0x5100, kMasterDist}, ATTR_Max), c.max) << c.distance << "/" << c.counts;
        // The lower limit mirrors the upper one, so at full range it is -2147483647 and not the
        // lowest 32-bit value.
        EXPECT_EQ(IntOf(*reg, Addr{0x5100, kMasterDist}, ATTR_Min), -c.max);
    }
}

// A new project's master is in revolutions at four decimals, a revolution
// 8192 counts, for every kind whose master units count counts.
TEST(UnitsMasterDist, ANewProjectsMasterIsInRevolutions) {
    for (RegTypeEnum type : {REG_KOR3, REG_KOR4, REG_VYXP}) {
        auto reg = MakeUnitsRegistry(type);
        EXPECT_EQ(IntByName(*reg, "MasterDistUnits.CharacteristicDistance"), 10000) << type;
        EXPECT_EQ(IntByName(*reg, "MasterDistUnits.Counts"), 8192) << type;
        // 10000 is 1.0000 at four decimals, so raw 12207 reads 1.2207 revolutions.
        EXPECT_EQ(Format(UnitsOf(*reg, kMasterDist), 12207), "1.2207 revs") << type;
    }
}

TEST(UnitsMasterDist, NamesTheMasterVelocityAndAcceleration) {
    auto reg = MakeUnitsRegistry();
    ASSERT_EQ(SetByName(*reg, "DistUnits.Name", TqlVariant("inches")), S_OK);
    ASSERT_EQ(SetByName(*reg, "MasterDistUnits.Decimal", TqlVariant(static_cast<unsigned short>(3))), S_OK);
    ASSERT_EQ(SetByName(*reg, "MasterDistUnits.Name", TqlVariant("mrevs")), S_OK);
    EXPECT_EQ(TextByName(*reg, "MasterVelUnits.Name"), "inches/mrevs");
    // Both names come to twelve characters. The acceleration name keeps the first ten of
    // "inches/mrevs" and adds "^2", which is why the last two letters are missing.
    EXPECT_EQ(TextByName(*reg, "MasterAccelUnits.Name"), "inches/mre^2");
    EXPECT_EQ(Format(UnitsOf(*reg, kMasterDist), 1500), "1.500 mrevs");
    // The master velocity units follow the name written for them.
    EXPECT_EQ(TextByName(*reg, "cvxUnits.UMasterVelocity", ATTR_UnitString), "inches/mrevs");
    EXPECT_EQ(TextByName(*reg, "cvxUnits.UnitsMasterDistPerSecond", ATTR_UnitString), "mrevs/s");
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, kMasterVel}, ATTR_Min), -2147483647);
}

TEST(UnitsMasterDist, Xol4LimitsAreNeverWritten) {
    // Distance 1 over 8192 counts would give 214748 in the limits test above. Here the counts are
    // set through MasterAxis.cvxMasterEncoderCounts, and INT64_MIN means that no limit was found.
    auto reg = MakeUnitsRegistry(REG_XOL4, 28);
    ASSERT_EQ(SetByName(*reg, "MasterDistUnits.CharacteristicDistance", TqlVariant(1)), S_OK);
    ASSERT_EQ(SetByName(*reg, "MasterAxis.cvxMasterEncoderCounts", TqlVariant(8192)), S_OK);
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, kMasterDist}, ATTR_Max), INT64_MIN);
}

}  // namespace

namespace {

// No user unit is written here; the texts and places come with the registry. Raw 15 has one
// decimal and reads 1.5, raw 15000 has four and reads 1.5000.
TEST(UnitsKor, FixedUnitsOnDrivesWithoutUserUnits) {
    for (RegTypeEnum type : {REG_KORWYB, REG_VYXB, REG_OVM}) {
        auto reg = MakeUnitsRegistry(type, 28);
        EXPECT_EQ(Format(UnitsOf(*reg, 0x51B3), 15), "1.5 ms/krpm") << type;
        EXPECT_EQ(Format(UnitsOf(*reg, 0x51C4), 15), "1.5 rpm") << type;
        EXPECT_EQ(Format(UnitsOf(*reg, 0x51B4), 15000), "1.5000 revs") << type;
    }
}

// The time base is in seconds: 60 gives m, 1 gives s and others give "?" with figures of 0.0. At
// 1.0000 in per revolution 1000 rpm is 16.666 in/s, rounded to 16.7. Reaching that speed within 1
// ms is 16666.7 in/s/s. Per minute the acceleration is given the other way round, as milliseconds
// per thousand in/m.
TEST(UnitsKor, UserUnitsByTimeBase) {
    auto reg = MakeUnitsRegistry(REG_VYXI, 28);
    ASSERT_EQ(SetByName(*reg, "UserUnit.Name", TqlVariant("in")), S_OK);
    ASSERT_EQ(SetByName(*reg, "UserUnit.DistDecimal", TqlVariant(static_cast<unsigned short>(4))), S_OK);
    ASSERT_EQ(SetByName(*reg, "UserUnit.Scale", TqlVariant(10000)), S_OK);
    ASSERT_EQ(SetByName(*reg, "UserUnit.VelDecimal", TqlVariant(static_cast<unsigned short>(1))), S_OK);
    ASSERT_EQ(SetByName(*reg, "UserUnit.AccelDecimal", TqlVariant(static_cast<unsigned short>(1))), S_OK);
    EXPECT_EQ(TextByName(*reg, "UserUnit.cvxDisplayDist"), " 1.0000 in = 1.0000 motor rev");
    // The item that reads "revs" on the drives without user units takes its name and places from
    // UserUnit here.
    EXPECT_EQ(Format(UnitsOf(*reg, 0x51B4), 25000), "2.5000 in");
    struct Case {
        int timeBase;
        const char* velocity;
        const char* velocityUnits;
        const char* accelUnits;
        const char* accel;
    } cases[] = {
        {60, " 1000.0 in/m = 1000 motor rpm", "Velocity Units = in/m", "Acceleration Units = ms/kin/m",
         " 1.0 msec/kin/m = 1 ms/krpm"},
        {1, " 16.7 in/s = 1000 motor rpm", "Velocity Units = in/s", "Acceleration Units = in/s/s",
         " 16666.7 in/s/s = 1 ms/krpm"},
        {7, " 0.0 in/? = 1000 motor rpm", "Velocity Units = in/?", "Acceleration Units = in/?/?",
         " 0.0 in/?/? = 1 ms/krpm"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetByName(*reg, "UserUnit.TimeBase", TqlVariant(c.timeBase)), S_OK);
        EXPECT_EQ(TextByName(*reg, "UserUnit.cvxDisplayVel"), c.velocity);
        EXPECT_EQ(TextByName(*reg, "UserUnit.cvxDisplayVelUnits"), c.velocityUnits);
        EXPECT_EQ(TextByName(*reg, "UserUnit.cvxDisplayAccelUnits"), c.accelUnits);
        EXPECT_EQ(TextByName(*reg, "UserUnit.cvxDisplayAccel"), c.accel);
    }
    // The register-mapped decimal-places list stops at four.
    EXPECT_EQ(ListOf(UnitsOf(*reg, 0x51E8), 0).size(), 5u);
}

}  // namespace
