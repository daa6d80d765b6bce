// Units selectors and decimal places that follow a neighbouring setting, on
// registries built from the shipped description data.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "tests/registry/CalcTestHelpers.h"

namespace {
// These are the values expected in ATTR_UnitsSelection. The tables below also use 0 as a mark for
// "no units selected", which works because none of these ids is 0.
constexpr int UMasterAcceleration = 0x206C, UAccel = 0x5103, UMasterVelocity = 0x512B, UVelocity = 0x5102,
              UMasterDistance = 0x5117, UDistance = 0x5101, Seconds = 0x5106, SecondsD6 = 0x5171;
}

// Each case puts a marker into the parameter's units, changes the neighbouring setting and reads
// the units back. What is tested is the reaction to the change, not a value that was there from
// the start.
TEST(CalcSelectors, UnitsFollowTheSetting) {
    struct Case {
        const char* collection;  // collection and placeholder of the instance made
        RegistryIdType placeholder;
        const char* setting;
        const char* parameter;
        int value;
        int units;  // 0: as before
    };
    // The same parameter can change its kind of units altogether: IndexTime is in Seconds with
    // TimeBase 2 but in UMasterDistance with TimeBase 1. Rows with 0, such as Jog TimeBase 3, are
    // values for which the units must be left alone.
    const Case cases[] = {
        {"Jog", 0xACFF, "TimeBase", "Vel", 2, UVelocity},
        {"Jog", 0xACFF, "TimeBase", "Vel", 1, UMasterVelocity},
        {"Jog", 0xACFF, "TimeBase", "Vel", 3, 0},
        {"Jog", 0xACFF, "TimeBase", "Accel", 1, UMasterAcceleration},
        {"Jog", 0xACFF, "TimeBase", "Decel", 2, UAccel},
        {"Index", 0x80FF, "TimeBase", "Vel", 1, UMasterVelocity},
        {"Index", 0x80FF, "TimeBase", "Accel", 2, UAccel},
        {"Index", 0x80FF, "TimeBase", "IndexTime", 2, Seconds},
        {"Index", 0x80FF, "TimeBase", "IndexTime", 1, UMasterDistance},
        {"PLS", 0xB8FF, "Source", "OnPosn", 1, UDistance},
        {"PLS", 0xB8FF, "Source", "OffPosn", 2, UDistance},
        {"PLS", 0xB8FF, "Source", "OnPosn", 3, UMasterDistance},
        {"PLS", 0xB8FF, "Source", "OffPosn", 4, SecondsD6},
        {"PLS", 0xB8FF, "Source", "OnPosn", 5, 0},
        {"Timer", 0xA3FF, "TimerTimebase", "TimerPreset", 1, UMasterDistance},
        {"Timer", 0xA3FF, "TimerTimebase", "TimerPreset", 2, SecondsD6},
    };
    // A case that names a collection not listed here makes at() throw, so a new collection needs
    // its id added together with its rows.
    const std::map<std::string, RegistryIdType> collections = {
        {"Jog", 0x501D}, {"Index", 0x5007}, {"PLS", 0x511D}, {"Timer", 0x50B7}};
    // One registry: each case makes an instance of its own.
    auto reg = MakeRegistry(REG_KOR3, 28);
    // The counter of a collection starts at 0 and is raised before use, so its first instance is
    // 1. The fifth PLS row therefore works on "PLS.5." and no case sees the units left by another.
    std::map<std::string, short> made;
    for (const Case& c : cases) {
        const short instance = ++made[c.collection];
        const std::string where = std::string(c.collection) + "." + std::to_string(instance) + ".";
        SCOPED_TRACE(where + c.parameter + " with " + c.setting + " " + std::to_string(c.value));
        ASSERT_EQ(reg->CreateSpecificInstance(Addr{collections.at(c.collection)}, c.placeholder, instance), S_OK);
        // From a setting that selects no units (a new motion object starts
        // time based), so that the case's value is a change.
        SetByName(*reg, where + c.setting, 0);
        // The marker equals none of the expected ids, so untouched units can be told from chosen
        // ones. It has to be written between the two settings: before the 0 it might be replaced,
        // and after the case's value it would hide the result.
        TqlVariant marker(0x1234);
        ASSERT_EQ(reg->SetAttribute((where + c.parameter).c_str(), ATTR_UnitsSelection, marker), S_OK);
        SetByName(*reg, where + c.setting, c.value);
        EXPECT_EQ(IntByName(*reg, where + c.parameter, ATTR_UnitsSelection), c.units ? c.units : 0x1234);
    }
}

// An instance made on a created registry, as the user's New makes one: its
// parameters have the units of the setting from the start (a new motion
// object is time based) and follow it, though the setting is made after them.
TEST(CalcSelectors, AnInstanceAddedToACreatedRegistryHasTheUnitsOfItsSettingAndFollowsIt) {
    struct Case {
        const char* collection;
        RegistryIdType placeholder;
        const char* setting;
        const char* parameter;
        int made;  // units once made; 0: none
        int value;
        int followed;
    };
    // The motion objects start with the units that the test above expects for TimeBase 2, so
    // setting 1 is a real change. PLS and Timer start without units and get them only once their
    // setting is written.
    const Case cases[] = {
        {"Index", 0x80FF, "TimeBase", "Accel", UAccel, 1, UMasterAcceleration},
        {"Index", 0x80FF, "TimeBase", "Decel", UAccel, 1, UMasterAcceleration},
        {"Index", 0x80FF, "TimeBase", "Vel", UVelocity, 1, UMasterVelocity},
        {"Index", 0x80FF, "TimeBase", "IndexTime", Seconds, 1, UMasterDistance},
        {"Jog", 0xACFF, "TimeBase", "Vel", UVelocity, 1, UMasterVelocity},
        {"Jog", 0xACFF, "TimeBase", "Accel", UAccel, 1, UMasterAcceleration},
        {"PLS", 0xB8FF, "Source", "OnPosn", 0, 3, UMasterDistance},
        {"Timer", 0xA3FF, "TimerTimebase", "TimerPreset", 0, 2, SecondsD6},
    };
    const std::map<std::string, RegistryIdType> collections = {
        {"Jog", 0x501D}, {"Index", 0x5007}, {"PLS", 0x511D}, {"Timer", 0x50B7}};
    auto reg = MakeRegistry(REG_KOR3, 28);
    ASSERT_TRUE(reg->IsCreated());
    for (const Case& c : cases) {
        RegistryIdType made = 0;
        ASSERT_EQ(reg->CreateInstance(Addr{collections.at(c.collection)}, c.placeholder, made), S_OK);
        // An empty queue shows that the first runs took place within CreateInstance. The units
        // read below are thus already final, with no further call to start the calculations.
        EXPECT_EQ(reg->GetNewCalcCount(), 0u);
        // The low byte of the new id is the instance number used in names: 0x8000 gives
        // "Index.0.".
        const std::string where = std::string(c.collection) + "." + std::to_string(made & 0xFF) + ".";
        SCOPED_TRACE(where + c.parameter);
        const int64_t units = IntByName(*reg, where + c.parameter, ATTR_UnitsSelection);
        // Missing units are expected as INT64_MIN and not as 0, so an attribute that exists but
        // holds 0 fails the case.
        EXPECT_EQ(units, c.made ? c.made : INT64_MIN) << "0: no units without a setting";
        SetByName(*reg, where + c.setting, c.value);
        EXPECT_EQ(IntByName(*reg, where + c.parameter, ATTR_UnitsSelection), c.followed);
    }
}

TEST(CalcSelectors, QueueDataTakeTheDecimalsOfTheSource) {
    struct Case {
        int source;
        int decimals;
    };
    // With the two settings made below, decimals of 1 follow DistUnits (sources 2, 3 and 5) and 4
    // follows MasterDistUnits (source 1). The 3, 6 and 0 of the other sources match neither
    // setting.
    const Case cases[] = {{7, 3}, {1, 4}, {2, 1}, {3, 1}, {5, 1}, {10, 6}, {4, 0}, {11, 0}};
    auto reg = MakeRegistry(REG_KOR3, 28);
    SetByName(*reg, "DistUnits.Decimal", 1);
    SetByName(*reg, "MasterDistUnits.Decimal", 4);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x5033}, 0xD4FF, 1), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE("source " + std::to_string(c.source));
        SetByName(*reg, "Queue.1.Source", c.source);
        for (const char* data : {"DataIn", "DataOut", "QueueOffset", "ExitPosition"}) {
            const std::string name = std::string("Queue.1.") + data;
            EXPECT_EQ(IntByName(*reg, name, ATTR_LSBDigits), c.decimals) << data;
            // The limits are the same for each source, whatever its decimals. They are symmetric,
            // so the minimum is one above the smallest 32-bit integer.
            EXPECT_EQ(IntByName(*reg, name, ATTR_Min), -2147483647) << data;
            EXPECT_EQ(IntByName(*reg, name, ATTR_Max), 2147483647) << data;
        }
    }
}

TEST(CalcSelectors, VariableAndMenuValuesTakeTheirDecimalSetting) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x5032}, 0xD0FF, 3), S_OK);
    RecordingSubscriber page;
    IDataPublisher* value = nullptr;
    ASSERT_EQ(reg->GetPublisher(Addr{0x5032, 0xD003, 0x219B}, value), S_OK);
    // The subscription must exist before the decimal is changed, since the test expects that
    // change to reach the page although the value itself is never written.
    ASSERT_EQ(value->Subscribe(&page, ATTR_cvxValue, 0, 77), S_OK);
    SetByName(*reg, "Var.3.Decimal", 2);
    EXPECT_EQ(IntByName(*reg, "Var.3.Value", ATTR_LSBDigits), 2);
    EXPECT_FALSE(page.Changes().empty());  // told to read the value again
    // The page is destroyed before the registry because it was declared later, so it must be taken
    // off the node first or the node would keep a pointer to a dead subscriber.
    value->Unsubscribe(&page, ATTR_cvxValue);

    auto module = MakeRegistry(REG_XOL4, 28);
    SetByName(*module, "RkMenu.Decimal", 3);
    EXPECT_EQ(IntByName(*module, "RkMenu.Value", ATTR_LSBDigits), 3);
}

TEST(CalcSelectors, RegistriesOnTwoThreadsKeepTheirOwnTables) {
    auto work = [](short jog, int timeBase, int64_t& units) {
        auto reg = MakeRegistry(REG_KOR3, 28);
        for (short n = 0; n <= jog; ++n) reg->CreateSpecificInstance(Addr{0x501D}, 0xACFF, n);
        const std::string name = "Jog." + std::to_string(jog) + ".";
        // Even rounds write 3 - timeBase and odd rounds timeBase, so 1 and 2 alternate. The last
        // round is 9, which leaves the setting at timeBase: 1 for the first thread, 2 for the
        // second.
        for (int round = 0; round < 10; ++round) SetByName(*reg, name + "TimeBase", round % 2 ? timeBase : 3 - timeBase);
        units = IntByName(*reg, name + "Vel", ATTR_UnitsSelection);
    };
    int64_t a = 0, b = 0;
    std::thread first(work, static_cast<short>(0), 1, std::ref(a));
    std::thread second(work, static_cast<short>(3), 2, std::ref(b));
    // Both threads write through references to a and b, so they must be joined before the results
    // are read and before the variables go out of scope.
    first.join();
    second.join();
    EXPECT_EQ(a, UMasterVelocity);
    EXPECT_EQ(b, UVelocity);
}

TEST(CalcSelectors, AlternateMasterScalingUnits) {
    struct Case {
        RegTypeEnum type;
        int feedback;
        const char* units;  // null: whatever the master source points to
    };
    // A new module's master source names no variable: its scaling has no units.
    const Case cases[] = {{REG_XOL4, 5, "-"}, {REG_XOL4, 2, nullptr}, {REG_KOR3, 5, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.feedback));
        auto reg = MakeRegistry(c.type, 32);
        SetByName(*reg, "MasterEncoder.SpeedFeedbackSelector", c.feedback);
        const std::string item = "cvxUnits.UnitsAlternateMasterScaling";
        // A null text skips these three checks, but the minimum below is checked for each case.
        if (c.units) {
            EXPECT_EQ(TextByName(*reg, item, ATTR_UnitString), c.units);
            EXPECT_EQ(IntByName(*reg, item, ATTR_LSBDigits), 0);
            EXPECT_EQ(IntByName(*reg, item, ATTR_Max), 2147483647);
        }
        EXPECT_GE(IntByName(*reg, item, ATTR_Min), 1);  // a scaling is never below one
        if (c.type == REG_KOR3) {
            EXPECT_EQ(IntByName(*reg, "MasterDistUnits.ModuleVarScalingDenominator", ATTR_UnitsSelection), 0x50B9);
        }
    }
}
