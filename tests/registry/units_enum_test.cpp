// Selection lists on registries built from the shipped description data:
// the list walk and value map, the filtered lists by revision and drive
// type, the corrections they make and their validation boxes.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gui/msgbox.h"
#include "tests/registry/UnitsFixture.h"

namespace {

using Entries = std::vector<std::pair<int, std::string>>;

// Drops the names but keeps the list's order and its repeated values, so the vectors compared
// below check the order of offering too: {2, "9600"}, {0, "100K"} becomes {2, 0}.
std::vector<int> ValuesOf(const Entries& entries) {
    std::vector<int> values;
    for (const auto& e : entries) values.push_back(e.first);
    return values;
}

// Item numbers under object 0x5100, which the tests pass to UnitsOf, to GetCalculationObject or as
// the second part of an Addr.
constexpr int kEnumBool = 0x510B, kLineVoltage = 0x511F, kPwm = 0x5149, kEncoderType = 0x5158, kBaud = 0x5087;

// The validation boxes among those shown (a missing documents folder may be
// reported too, once per process).
std::vector<std::string> ListBoxes(const plat::ScopedMessageBoxAnswer& boxes) {
    // The result is a fresh copy of what has been shown so far and nothing is cleared, so within
    // one test the count only grows.
    std::vector<std::string> texts;
    for (const auto& box : boxes.Shown())
        if (box.text.rfind("The selected ", 0) == 0) texts.push_back(box.text);
    return texts;
}

// The whole text is compared, with its two spaces after the full stop. Both box texts must begin
// with "The selected ", or ListBoxes would drop them and the tests that expect no box would pass
// for the wrong reason.
const char kLineVoltageBox[] =
    "The selected line voltage is not supported by the drive type selected.  Please select a different line voltage.";
const char kPwmBox[] =
    "The selected Switching Frequency is not supported by the drive type selected.  Please select a different "
    "Frequency.";

// The walk yields each entry in order, repeated values included, while formatting goes through a
// map in which a later entry replaces an earlier one. Value 1 runs through On, True, Enable, Set
// and Yes, so "Yes" remains; value 0 ends at "No".
TEST(UnitsEnum, BooleanListHasEveryWordAndFormatsByTheLastOfAValue) {
    auto reg = MakeUnitsRegistry();
    IUnitsObject* units = UnitsOf(*reg, kEnumBool);
    ASSERT_NE(units, nullptr);
    const Entries titles = {{1, "On"},      {0, "Off"},     {1, "True"}, {0, "False"}, {1, "Enable"},
                            {0, "Disable"}, {1, "Set"},     {0, "Clear"}, {0, "No"},  {1, "Yes"}};
    EXPECT_EQ(ListOf(units, 1), titles);
    EXPECT_EQ(Format(units, 1), "Yes");
    EXPECT_EQ(Format(units, 0), "No");
    // The preset text shows that a value without an entry fails and leaves the caller's string as
    // it was. The decimal-places list differs: it fails too, but writes "BadValue(7)".
    std::string text = "kept";
    EXPECT_EQ(units->FormatValue(2, text, 1, -1), E_FAIL);
    EXPECT_EQ(text, "kept");
    // A parameter that uses the list shows its value by name.
    ASSERT_EQ(SetByName(*reg, "DistUnits.AutoDecimalEnable", TqlVariant(1)), S_OK);
    EXPECT_EQ(TextByName(*reg, "DistUnits.AutoDecimalEnable", ATTR_cvxValueString), "Yes");
}

TEST(UnitsEnum, SelectionValuesKeepTheirFull32Bits) {
    auto reg = MakeUnitsRegistry();
    IUnitsObject* units = UnitsOf(*reg, kEnumBool);
    // Values that a 16-bit step on the way would change: 0x12345678 would shrink to 0x5678 and
    // 0x10000 to 0, while -5 checks that the sign survives.
    for (int value : {0x12345678, -5, 0x10000}) {
        TqlVariant dflt(value);
        // Entry 0x6107 is the one named "Set", and its default number is the value the list gives
        // it. The object is then invoked by hand, so the check does not depend on the write
        // causing a rerun.
        ASSERT_EQ(reg->SetAttribute(Addr{0x5100, kEnumBool, 0x6107}, ATTR_DefaultNum, dflt), S_OK);
        ICalculationObject* object = nullptr;
        ASSERT_EQ(reg->GetCalculationObject(kEnumBool, &object), S_OK);
        object->Invoke();
        // No other entry holds these values, so the rule that the last name wins plays no part
        // here.
        EXPECT_EQ(Format(units, value), "Set") << value;
        const std::vector<int> values = ValuesOf(ListOf(units));
        EXPECT_NE(std::find(values.begin(), values.end(), value), values.end()) << value;
    }
}

TEST(UnitsEnum, EmptyListHasNoHead) {
    auto reg = MakeUnitsRegistry(REG_KOR3, 13);  // the encoder-type list starts at revision 18
    IUnitsObject* units = UnitsOf(*reg, kEncoderType);
    ASSERT_NE(units, nullptr);
    // Starts as a non-null position, so the null check below proves that the failing call cleared
    // it and did not just leave it alone.
    POSITION position = reinterpret_cast<POSITION>(uintptr_t{1});
    EXPECT_EQ(units->GetHeadPosition(position), E_FAIL);
    EXPECT_EQ(position, nullptr);
}

TEST(UnitsEnumFiltered, EncoderTypesByRevision) {
    struct Case {
        int rev;
        std::vector<int> values;
    } cases[] = {
        {20, {3}},
        {21, {0, 3, 6, 7, 8, 9, 10, 11}},
        {30, {0, 3, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        // The revision is given when the registry is made, so each case needs a registry of its
        // own.
        auto reg = MakeUnitsRegistry(REG_KOR3, c.rev);
        IUnitsObject* units = UnitsOf(*reg, kEncoderType);
        EXPECT_EQ(ValuesOf(ListOf(units)), c.values) << c.rev;
        // A value the list does not offer still has its name.
        EXPECT_EQ(Format(units, 1), "Incremental Pulse/Direction");
    }
}

// At revision 25 the list holds value 2 twice, as "9600" and as "300K". At revision 31 the first
// of these is gone, and each value from 0 to 7 occurs once.
TEST(UnitsEnumFiltered, BaudRatesByRevision) {
    auto old = MakeUnitsRegistry(REG_KOR3, 25);
    IUnitsObject* units = UnitsOf(*old, kBaud);
    EXPECT_EQ(ListOf(units), (Entries{{2, "9600"}, {0, "100K"}, {1, "200K"}, {2, "300K"}, {3, "400K"},
                                      {4, "500K"}, {5, "1M"}, {6, "1.5M"}, {7, "2M"}}));
    EXPECT_EQ(Format(units, 2), "300K");  // the later entry of value 2
    auto later = MakeUnitsRegistry(REG_KOR3, 31);
    EXPECT_EQ(ValuesOf(ListOf(UnitsOf(*later, kBaud))), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// Bandwidths up to 75 turn the filter on, with fewer samples for a higher bandwidth: 50 to 75 give
// 4, 25 to 49 give 8 and 0 to 24 give 16. From 76 the filter is off with 16 samples. The cases sit
// on both sides of each limit.
TEST(UnitsEnumFiltered, OlderFilterBandwidthConvertsOnce) {
    struct Case {
        int bandwidth;
        int64_t samples, enable;
    } cases[] = {{75, 4, 1}, {76, 16, 0}, {50, 4, 1}, {49, 8, 1}, {25, 8, 1}, {24, 16, 1}, {0, 16, 1}};
    for (const Case& c : cases) {
        // A fresh registry for each case, so that no samples or enable value left by the case
        // before can satisfy the check.
        auto reg = MakeUnitsRegistry(REG_KOR3, 28);
        ASSERT_EQ(SetByName(*reg, "MasterAxis.VelocityFilterBandwidth", TqlVariant(c.bandwidth)), S_OK);
        EXPECT_EQ(IntByName(*reg, "MasterAxis.FilterSamples"), c.samples) << c.bandwidth;
        EXPECT_EQ(IntByName(*reg, "MasterAxis.EnableFilter"), c.enable) << c.bandwidth;
        // The conversion overwrites its own input with 2, which marks it as done.
        EXPECT_EQ(IntByName(*reg, "MasterAxis.VelocityFilterBandwidth"), 2);
    }
    // A bandwidth of 2 (converted) leaves the filter alone.
    auto reg = MakeUnitsRegistry(REG_KOR3, 28);
    // Samples of 8 with the filter off is a pair that no conversion above produces. Converted as a
    // bandwidth, 2 would fall into the lowest range and give 16 and 1, so a second conversion
    // would show.
    ASSERT_EQ(SetByName(*reg, "MasterAxis.FilterSamples", TqlVariant(8)), S_OK);
    ASSERT_EQ(SetByName(*reg, "MasterAxis.EnableFilter", TqlVariant(0)), S_OK);
    ICalculationObject* object = nullptr;
    ASSERT_EQ(reg->GetCalculationObject(0x514E, &object), S_OK);
    object->Invoke();
    EXPECT_EQ(IntByName(*reg, "MasterAxis.FilterSamples"), 8);
    EXPECT_EQ(IntByName(*reg, "MasterAxis.EnableFilter"), 0);
}

TEST(UnitsEnumFiltered, LineVoltageFollowsTheDriveType) {
    // Declared before the registry and so destroyed after it: a box raised at any time in the
    // registry's life is still caught.
    plat::ScopedMessageBoxAnswer boxes;
    auto reg = MakeUnitsRegistry(REG_KOR3, 28);
    IUnitsObject* units = UnitsOf(*reg, kLineVoltage);
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(1))), S_OK);
    ASSERT_EQ(SetByName(*reg, "MotorAxis.LineVoltage", TqlVariant(230)), S_OK);
    EXPECT_EQ(ValuesOf(ListOf(units)), (std::vector<int>{115, 230}));
    EXPECT_EQ(TextByName(*reg, "MotorAxis.LineVoltage", ATTR_cvxValueString), "230 Volts");

    // 230 is not for drive type 12: 480 is written, without a box.
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(12))), S_OK);
    EXPECT_EQ(IntByName(*reg, "MotorAxis.LineVoltage"), 480);
    // The correction moves the default along with the value, so a later return to the default
    // cannot bring back a voltage the drive type does not offer.
    EXPECT_EQ(IntByName(*reg, "MotorAxis.LineVoltage", ATTR_DefaultNum), 480);
    EXPECT_EQ(ValuesOf(ListOf(units)), (std::vector<int>{480}));
    EXPECT_TRUE(ListBoxes(boxes).empty());

    // Back to drive type 1 with 480: the box, and 230.
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(1))), S_OK);
    EXPECT_EQ(IntByName(*reg, "MotorAxis.LineVoltage"), 230);
    EXPECT_EQ(IntByName(*reg, "MotorAxis.LineVoltage", ATTR_DefaultNum), 230);
    ASSERT_EQ(ListBoxes(boxes).size(), 1u);
    EXPECT_EQ(ListBoxes(boxes)[0], kLineVoltageBox);

    // A supported voltage stays.
    ASSERT_EQ(SetByName(*reg, "MotorAxis.LineVoltage", TqlVariant(115)), S_OK);
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(2))), S_OK);
    EXPECT_EQ(IntByName(*reg, "MotorAxis.LineVoltage"), 115);
    // Still the one box from the step before: 115 is offered for drive type 2 as well, so nothing
    // was corrected or reported.
    EXPECT_EQ(ListBoxes(boxes).size(), 1u);
}

TEST(UnitsEnumFiltered, NoDriveListsOnTheXol4Family) {
    auto reg = MakeUnitsRegistry(REG_XOL4, 28);
    EXPECT_EQ(UnitsOf(*reg, kLineVoltage), nullptr);
    EXPECT_EQ(UnitsOf(*reg, kPwm), nullptr);
    // The Boolean list is there, so the two null results above come from the drive lists and not
    // from a registry without units objects.
    EXPECT_NE(UnitsOf(*reg, kEnumBool), nullptr);
}

TEST(UnitsEnumFiltered, SwitchingFrequencyByDriveTypeAndRevision) {
    plat::ScopedMessageBoxAnswer boxes;
    // frequency is the value left after the drive type was written, fallback the default left
    // beside it. They differ in the row 24/12, where 2 is kept because it is offered although the
    // default is 4.
    struct Case {
        int rev, driveType;
        std::vector<int> offered;
        int64_t frequency, fallback;
    } cases[] = {
        {25, 1, {2}, 2, 2},      // 20 kHz is never offered from revision 25
        {25, 3, {2}, 2, 2},
        {24, 1, {1}, 1, 1},
        {24, 12, {4, 2}, 2, 4},  // no record of the previous drive type: 10 kHz is kept
        {30, 13, {4, 2}, 4, 4},  // from drive type 0 (another class): the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rev << "/" << c.driveType);
        auto reg = MakeUnitsRegistry(REG_KOR3, c.rev);
        ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(c.driveType))), S_OK);
        EXPECT_EQ(ValuesOf(ListOf(UnitsOf(*reg, kPwm))), c.offered);
        EXPECT_EQ(IntByName(*reg, "MotorAxis.SwitchingFrequency"), c.frequency);
        EXPECT_EQ(IntByName(*reg, "MotorAxis.SwitchingFrequency", ATTR_DefaultNum), c.fallback);
    }
}

// Drive type 2 is in class 0, and 13, 14 and 15 are in class 1. A change of class takes the new
// default even when the old choice would do; within a class only a choice that is not offered is
// replaced.
TEST(UnitsEnumFiltered, SwitchingFrequencyResetsOnAChangeOfDriveClass) {
    plat::ScopedMessageBoxAnswer boxes;
    auto reg = MakeUnitsRegistry(REG_KOR3, 28);
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(2))), S_OK);
    EXPECT_EQ(IntByName(*reg, "MotorAxis.SwitchingFrequency"), 2);
    // Class 0 to class 1: the default of drive type 13 (5 kHz), offered, so no box.
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(13))), S_OK);
    EXPECT_EQ(IntByName(*reg, "MotorAxis.SwitchingFrequency"), 4);
    // The run leaves its drive type here, which gives the next run something to compare with.
    // Without such a record, as at revision 24 in the table above, the reset does not happen.
    EXPECT_EQ(IntByName(*reg, "MotorAxis.cvxPwmDriveType"), 13);
    EXPECT_TRUE(ListBoxes(boxes).empty());
    // Within the class a choice that is offered stays.
    ASSERT_EQ(SetByName(*reg, "MotorAxis.SwitchingFrequency", TqlVariant(2)), S_OK);
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(14))), S_OK);
    // The same value 2 was replaced on the way from class 0, so that reset came from the change of
    // class and not from an unsupported choice.
    EXPECT_EQ(IntByName(*reg, "MotorAxis.SwitchingFrequency"), 2);
    // One that is not is reported and replaced.
    ASSERT_EQ(SetByName(*reg, "MotorAxis.SwitchingFrequency", TqlVariant(1)), S_OK);
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(15))), S_OK);
    EXPECT_EQ(IntByName(*reg, "MotorAxis.SwitchingFrequency"), 4);
    ASSERT_EQ(ListBoxes(boxes).size(), 1u);
    EXPECT_EQ(ListBoxes(boxes)[0], kPwmBox);
}

TEST(UnitsEnumFiltered, DeviceSideDriveTypeDoesNotRerunTheFrequencyList) {
    plat::ScopedMessageBoxAnswer boxes;
    auto reg = MakeUnitsRegistry(REG_KOR3, 28);
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(12))), S_OK);
    // Writing the frequency does not start the check; the run that follows a drive type does. That
    // lets an unsupported 1 stand here as a probe for whether the next write causes a run.
    ASSERT_EQ(SetByName(*reg, "MotorAxis.SwitchingFrequency", TqlVariant(1)), S_OK);  // not offered, not judged yet
    // The drive type goes in through ATTR_korValue this time. Had the list run, the 1 would have
    // become 4, as it does after the plain write of drive type 11 below.
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(12)), ATTR_korValue), S_OK);
    EXPECT_EQ(IntByName(*reg, "MotorAxis.SwitchingFrequency"), 1);
    ASSERT_EQ(SetByName(*reg, "MotorAxis.DriveType", TqlVariant(static_cast<unsigned short>(11))), S_OK);
    EXPECT_EQ(IntByName(*reg, "MotorAxis.SwitchingFrequency"), 4);
}

}  // namespace
