// Index and jog profile results on registries built from the shipped
// description data, with the worked moves as the oracle.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "registry/calc/CalcIndex.h"
#include "tests/registry/CalcTestHelpers.h"

namespace {

// The units of the index tests: distance and velocity with the given
// decimals, rates per second, one user unit per character unit.
std::unique_ptr<CoRegistry> IndexRegistry(int distDecimals, int velDecimals, RegTypeEnum type = REG_KOR3) {
    auto reg = MakeRegistry(type, 28);
    SetByName(*reg, "DistUnits.Decimal", distDecimals);
    SetByName(*reg, "DistUnits.CharacteristicLength", 1);
    // The loop raises 10 to the number of distance decimals, so that one whole unit stays one user
    // unit: at two decimals 100 counts make 1.00.
    int one = 1;
    for (int i = 0; i < distDecimals; ++i) one *= 10;
    SetByName(*reg, "DistUnits.CharacteristicDistance", one);
    SetByName(*reg, "VelocityUnits.Decimal", velDecimals);
    SetByName(*reg, "VelocityUnits.TimeScale", 2);
    SetByName(*reg, "AccelUnits.Decimal", 0);
    SetByName(*reg, "AccelUnits.TimeScale", 2);
    // ASSERT_EQ cannot be used here because it returns without a value and this function returns a
    // pointer. A failed creation is reported, but the code carries on.
    EXPECT_EQ(reg->CreateSpecificInstance(Addr{0x5007}, 0x80FF, 0), S_OK);
    // The time base belongs to the single index, not to the registry, so a test that creates
    // further indexes has to set it on them as well.
    SetByName(*reg, "Index.0.TimeBase", 2);
    return reg;
}

struct Move {
    const char* what;
    int distDecimals, velDecimals;
    // Only distance and velocity carry decimals. The rates are stored whole, so 100 is 100
    // units/s² in every row.
    int type, distance, velocity, accel, decel;
    // These two decide the length of a rotary move. From 350 to 10 with a rollover at 360 the
    // positive way is 20 and the negative way 340; the absolute move of type 1 takes the shorter
    // one. From 10 to 190 both ways are 180, so the tie has the same length either way.
    int start, rollover;  // stored with the distance decimals; rollover 0: off
    const char* accelDist;
    const char* accelTime;
    const char* atVelDist;
    const char* atVelTime;
    const char* decelDist;
    const char* decelTime;
    // The incremental move backwards shows its sign here and nowhere else: its segments and peak
    // velocity stay positive. The rotary negative move reports a plain 340.
    const char* idxDist;
    const char* idxTime;
    // The velocity actually reached, which is below the set one when the distance is too short.
    // For 0.50 units at 100/s² each half is 0.25, so the peak is the root of 2·100·0.25, or 7.07,
    // after 0.0707 s.
    const char* peakVel;
};

// The first row shows the usual trace: 10/s at 100/s² takes 0.1 s and 0.5 units, stopping takes
// the same, and the 9.0 units between last 0.9 s, which makes 1.1 s in all. Rows with a zero
// velocity, rate or distance, or with an unknown type, expect a bare 0 in every result, without
// decimals.
const Move kMoves[] = {
    {"10 units at 10/s, 100/s²", 1, 1, 2, 100, 100, 100, 100, 0, 0,
     "0.5", "0.1000", "9.0", "0.9000", "0.5", "0.1000", "10.0", "1.1000", "10.0"},
    {"the same backwards", 1, 1, 2, -100, 100, 100, 100, 0, 0,
     "0.5", "0.1000", "9.0", "0.9000", "0.5", "0.1000", "-10.0", "1.1000", "10.0"},
    {"too short to reach the velocity", 2, 2, 2, 50, 1000, 100, 100, 0, 0,
     "0.25", "0.0707", "0.00", "0.0000", "0.25", "0.0707", "0.50", "0.1414", "7.07"},
    {"whole units print without a point", 0, 0, 2, 12, 10, 50, 50, 0, 0,
     "1", "0.2000", "10", "1.0000", "1", "0.2000", "12", "1.4000", "10"},
    {"zero velocity", 1, 1, 2, 100, 0, 100, 100, 0, 0, "0", "0", "0", "0", "0", "0", "0", "0", "0"},
    {"zero deceleration", 1, 1, 2, 100, 100, 100, 0, 0, 0, "0", "0", "0", "0", "0", "0", "0", "0", "0"},
    {"zero distance", 1, 1, 2, 0, 100, 100, 100, 0, 0, "0", "0", "0", "0", "0", "0", "0", "0", "0"},
    {"rotary positive 350 to 10", 0, 0, 5, 10, 10, 50, 50, 350, 360,
     "1", "0.2000", "18", "1.8000", "1", "0.2000", "20", "2.2000", "10"},
    {"rotary negative 350 to 10", 0, 0, 4, 10, 10, 50, 50, 350, 360,
     "1", "0.2000", "338", "33.8000", "1", "0.2000", "340", "34.2000", "10"},
    {"absolute with rollover, 350 to 10", 0, 0, 1, 10, 10, 50, 50, 350, 360,
     "1", "0.2000", "18", "1.8000", "1", "0.2000", "20", "2.2000", "10"},
    {"absolute with rollover, a tie", 0, 0, 1, 190, 10, 50, 50, 10, 360,
     "1", "0.2000", "178", "17.8000", "1", "0.2000", "180", "18.2000", "10"},
    {"absolute without rollover", 0, 0, 6, 10, 10, 50, 50, 350, 0,
     "1", "0.2000", "338", "33.8000", "1", "0.2000", "340", "34.2000", "10"},
    {"rotary to the start", 0, 0, 5, 350, 10, 100, 100, 350, 360, "0", "0", "0", "0", "0", "0", "0", "0", "0"},
    {"an unknown type", 1, 1, 9, 100, 100, 100, 100, 0, 0, "0", "0", "0", "0", "0", "0", "0", "0", "0"},
};

}  // namespace

TEST(CalcIndex, ProfileResults) {
    // One registry per units setting; each move has an index of its own,
    // which starts from the defaults as in a fresh registry.
    std::map<std::pair<int, int>, std::unique_ptr<CoRegistry>> registries;
    // Counts the indexes used so far for each units setting. A new entry starts at 0, which
    // matches the index that IndexRegistry has already created.
    std::map<std::pair<int, int>, short> made;
    for (const Move& m : kMoves) {
        SCOPED_TRACE(m.what);
        const std::pair<int, int> units{m.distDecimals, m.velDecimals};
        // This is a reference into the map, so the registry built on first use is stored there and
        // found again by later moves with the same units.
        std::unique_ptr<CoRegistry>& reg = registries[units];
        if (!reg) reg = IndexRegistry(m.distDecimals, m.velDecimals);  // with index 0
        const short index = made[units]++;
        const std::string at = "Index." + std::to_string(index) + ".";
        if (index > 0) {
            // Index 0 came with the registry; each later index has to be created and given its
            // time base before its values are set.
            ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x5007}, 0x80FF, index), S_OK);
            SetByName(*reg, at + "TimeBase", 2);
        }
        // The rollover belongs to the axis and is shared by all indexes of this registry. It is
        // written for every move, also to switch it off, or a rotary row would affect the rows
        // after it.
        SetByName(*reg, "MotorAxis.RotaryRolloverEnable", m.rollover != 0 ? 1 : 0);
        SetByName(*reg, "MotorAxis.RotaryRolloverPosition", m.rollover);
        SetByName(*reg, at + "cvxStartPosn", m.start);
        SetByName(*reg, at + "Type", m.type);
        SetByName(*reg, at + "Vel", m.velocity);
        SetByName(*reg, at + "Accel", m.accel);
        SetByName(*reg, at + "Decel", m.decel);
        SetByName(*reg, at + "Dist", m.distance);
        // The results are read only after the last input is written, as the profile depends on all
        // of them together.
        EXPECT_EQ(TextByName(*reg, at + "cvxAccelDist"), m.accelDist);
        EXPECT_EQ(TextByName(*reg, at + "cvxAccelTime"), m.accelTime);
        EXPECT_EQ(TextByName(*reg, at + "cvxAtVelDist"), m.atVelDist);
        EXPECT_EQ(TextByName(*reg, at + "cvxAtVelTime"), m.atVelTime);
        EXPECT_EQ(TextByName(*reg, at + "cvxDecelDist"), m.decelDist);
        EXPECT_EQ(TextByName(*reg, at + "cvxDecelTime"), m.decelTime);
        EXPECT_EQ(TextByName(*reg, at + "cvxIdxDist"), m.idxDist);
        EXPECT_EQ(TextByName(*reg, at + "cvxIdxTime"), m.idxTime);
        EXPECT_EQ(TextByName(*reg, at + "cvxPeakVel"), m.peakVel);
    }
}

TEST(CalcIndex, LabelsAndKeyDataFollowTheType) {
    auto reg = IndexRegistry(0, 0);
    SetByName(*reg, "Index.0.Vel", 10);
    SetByName(*reg, "Index.0.Dist", 12);
    // The offset is set from the start so that the type 2 text proves it is left out on purpose;
    // type 3 then lists it ahead of the distance.
    SetByName(*reg, "Index.0.RegistrationOffset", 3);
    SetByName(*reg, "Index.0.Type", 2);
    EXPECT_EQ(TextByName(*reg, "Index.0.Dist", ATTR_Title), "Distance");
    EXPECT_EQ(TextByName(*reg, "Index.0.cvxIdxTime", ATTR_Title), "Index Time");
    const std::string incremental = TextByName(*reg, "Index.0.Initiate", ATTR_cvxKeyData);
    // name, type, distance, velocity; a value text carries its unit where the
    // parameter has a units object (the distances' the distance units, the
    // velocity's the velocity units)
    EXPECT_EQ(incremental, ",2,Dist=12 revs,Vel=10 revs/s");
    SetByName(*reg, "Index.0.Type", 3);
    EXPECT_EQ(TextByName(*reg, "Index.0.Dist", ATTR_Title), "Limit Distance");
    const std::string limited = TextByName(*reg, "Index.0.Initiate", ATTR_cvxKeyData);
    EXPECT_EQ(limited, ",3,RegistrationOffset=3 revs,Dist=12 revs,Vel=10 revs/s");
    // Both ways of starting the index must describe it with the same text.
    EXPECT_EQ(TextByName(*reg, "Index.0.InitiateCompoundIndex", ATTR_cvxKeyData), limited);
    SetByName(*reg, "Index.0.Type", 1);
    EXPECT_EQ(TextByName(*reg, "Index.0.Dist", ATTR_Title), "Position");
    // For a timed index the entered velocity is labelled as a limit, although the index type has
    // not changed.
    SetByName(*reg, "Index.0.TimedIndexEnable", 1);
    EXPECT_EQ(TextByName(*reg, "Index.0.Vel", ATTR_Title), "Max &Velocity");
    // Leaving the time base of 2 relabels the time result as a distance of the master.
    SetByName(*reg, "Index.0.TimeBase", 1);
    EXPECT_EQ(TextByName(*reg, "Index.0.cvxIdxTime", ATTR_Title), "Index Master Dist");
}

TEST(CalcIndex, AnalogLimitUnitsByFamily) {
    struct Case {
        RegTypeEnum type;
        int limitType;
        // The type read back after the write. It differs from the one written when the family does
        // not take that type: 5 becomes 2 on REG_KOR3, and 2 becomes 7 on REG_XOL4.
        int typeAfter;
        // The units object chosen for the limit value. On REG_KOR3 it changes with the type, while
        // the REG_XOL4 cases all keep the same one.
        int units;
    };
    const Case cases[] = {
        {REG_KOR3, 3, 3, 0x510F}, {REG_KOR3, 7, 7, 0x510C}, {REG_KOR3, 5, 2, 0x510F},
        {REG_XOL4, 3, 3, 0x5178}, {REG_XOL4, 8, 8, 0x5178}, {REG_XOL4, 2, 7, 0x5178},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.limitType));
        auto reg = IndexRegistry(0, 0, c.type);
        SetByName(*reg, "Index.0.AnalogLimitType", c.limitType);
        // The calculation may replace the very value that started it, so the type is checked
        // before the units that follow from it.
        EXPECT_EQ(IntByName(*reg, "Index.0.AnalogLimitType"), c.typeAfter);
        EXPECT_EQ(IntByName(*reg, "Index.0.AnalogLimitValue", ATTR_UnitsSelection), c.units);
    }
}

TEST(CalcIndex, JogSegmentsReachFullVelocity) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    SetByName(*reg, "DistUnits.CharacteristicLength", 1);
    SetByName(*reg, "DistUnits.CharacteristicDistance", 10);
    SetByName(*reg, "DistUnits.Decimal", 1);
    SetByName(*reg, "VelocityUnits.Decimal", 0);
    SetByName(*reg, "VelocityUnits.TimeScale", 2);
    SetByName(*reg, "AccelUnits.Decimal", 0);
    SetByName(*reg, "AccelUnits.TimeScale", 2);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x501D}, 0xACFF, 0), S_OK);
    SetByName(*reg, "Jog.0.TimeBase", 2);
    SetByName(*reg, "Jog.0.Vel", 10);
    SetByName(*reg, "Jog.0.Accel", 100);
    SetByName(*reg, "Jog.0.Decel", 50);
    // A jog has no distance that could cut it short, so both ramps run the full way: 10/s at
    // 100/s² takes 0.1 s and 0.5 units, and at 50/s² it takes 0.2 s and 1.0 unit.
    EXPECT_EQ(TextByName(*reg, "Jog.0.cvxAccelDist"), "0.5");
    EXPECT_EQ(TextByName(*reg, "Jog.0.cvxAccelTime"), "0.1000");
    EXPECT_EQ(TextByName(*reg, "Jog.0.cvxDecelDist"), "1.0");
    EXPECT_EQ(TextByName(*reg, "Jog.0.cvxDecelTime"), "0.2000");
    const std::string key = TextByName(*reg, "Jog.0.InitiateJogPlus", ATTR_cvxKeyData);
    EXPECT_EQ(TextByName(*reg, "Jog.0.InitiateJogMinus", ATTR_cvxKeyData), key);
    // Only the velocity's number is looked for, which leaves the rest of the wording open.
    EXPECT_NE(key.find("=10"), std::string::npos) << key;
    SetByName(*reg, "Jog.0.Accel", 0);
    // One zero rate clears the whole result, including the deceleration time, though Decel is
    // still 50.
    EXPECT_EQ(TextByName(*reg, "Jog.0.cvxAccelDist"), "0");
    EXPECT_EQ(TextByName(*reg, "Jog.0.cvxDecelTime"), "0");
}

TEST(CalcIndex, ResultTexts) {
    // The second argument is the number of decimals: none drops the point, and missing digits are
    // filled with zeros, as in the four-decimal times above.
    EXPECT_EQ(CalcIndex::FormatResult(12, 0), "12");
    EXPECT_EQ(CalcIndex::FormatResult(0.5, 1), "0.5");
    EXPECT_EQ(CalcIndex::FormatResult(1.1, 4), "1.1000");
}

// A new index, jog or home starts time based, an index and a jog with the
// velocity units of that time base from the start: a velocity typed on a new
// project's page is taken in those units, never as raw counts that a later
// change of the time base shows in hundredths.
TEST(CalcIndex, NewMotionObjectsStartTimeBasedWithTheirUnits) {
    struct Case {
        RegTypeEnum type;
        RegistryIdType object, instance;
        const char* name;
        // False for the home, for which only the time base is checked.
        bool velocityUnits;
    } cases[] = {
        {REG_KOR3, 0x5007, 0x80FF, "Index.0.", true},
        {REG_KOR4, 0x5007, 0x80FF, "Index.0.", true},
        {REG_KOR4, 0x501D, 0xACFF, "Jog.0.", true},
        {REG_KOR4, 0x5013, 0x88FF, "Home.0.", false},
    };
    for (const Case& c : cases) {
        const std::string at = c.name;
        SCOPED_TRACE(at + std::to_string(c.type));
        auto reg = MakeRegistry(c.type, 28);
        // The decimals are set before the object is created, because the new velocity must pick
        // them up without any further write by the test.
        SetByName(*reg, "VelocityUnits.Decimal", 2);
        ASSERT_EQ(reg->CreateSpecificInstance(Addr{c.object}, c.instance, 0), S_OK);
        EXPECT_EQ(IntByName(*reg, at + "TimeBase"), 2);
        if (c.velocityUnits) EXPECT_EQ(IntByName(*reg, at + "Vel", ATTR_LSBDigits), 2);
    }
}
