// Encoder counts and the encoder-output source of the option module, on
// registries built from the shipped description data.
#include <gtest/gtest.h>

#include "registry/calc/CalcEncoderCounts.h"
#include "tests/registry/CalcTestHelpers.h"

namespace {
// Fits a module of that type into an option slot: the slot's parameters
// become the module's.
void FitModule(CoRegistry& reg, int slot, int type) {
    // The type is set first because the swap is given only the slot number. If setting it fails,
    // the helper returns without swapping.
    ASSERT_TRUE(reg.SetXol4SlotType(slot, type));
    ASSERT_EQ(reg._SwapXol4SlotType(slot), S_OK);
}
}  // namespace

TEST(CalcEncoders, MotorCountsFromTheFeedbackEncoder) {
    struct Case {
        const char* what;
        int source, driveLines, driveType;
        bool slot2Module;
        int counts;
    };
    // Types 0 and 3 count four edges a line, so 500 lines give 2000, while types 1 and 2 count
    // one. 8192 is the fallback, used for an unknown source and for slot 2 when no encoder module
    // is there.
    const Case cases[] = {
        {"drive encoder, quadrature", 0, 1024, 0, false, 4096},
        {"drive encoder, one count a line", 0, 1024, 1, false, 1024},
        {"drive encoder, type 3", 0, 500, 3, false, 2000},
        {"slot 2 without an encoder module", 2, 1024, 0, false, 8192},
        {"slot 2 with an encoder module", 2, 1024, 0, true, 600},
        {"an unknown source", 9, 1024, 0, false, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reg = MakeRegistry(REG_XOL4, 33);
        // The module is fitted before its encoder items are written, because they become the
        // slot's parameters only with the swap. With 600 lines of type 2 the count is 600, which
        // neither the drive encoder nor the fallback would give.
        if (c.slot2Module) {
            FitModule(*reg, 2, 4);
            EXPECT_EQ(IntByName(*reg, "Xol4Slot2.SlotModuleType"), 4);
            SetByName(*reg, "Hardware.Slot2ModuleType", 4);
            SetByName(*reg, "Xol4Slot2.EncoderLinesPerRev", 600);
            SetByName(*reg, "Xol4Slot2.EncoderType", 2);
            ASSERT_EQ(reg->_InvokeAllCalcs(1), S_OK);  // as after an option-slot swap
        }
        SetByName(*reg, "RkDriveEncoder.EncoderLinesPerRev", c.driveLines);
        SetByName(*reg, "RkDriveEncoder.EncoderType", c.driveType);
        // The source is written after the lines and the type it refers to. The count is then read
        // both by address and by name, and the two must agree.
        SetByName(*reg, "RkDrive.SpeedFeedbackSelector", c.source);
        EXPECT_EQ(IntOf(*reg, Addr{0x5006, 0x226F}), c.counts);
        EXPECT_EQ(IntByName(*reg, "MotorAxis.cvxMotorEncoderCounts"), c.counts);
    }
}

TEST(CalcEncoders, MasterCountsAndSourcesOfLaterRevisions) {
    struct Case {
        int rev, source;
        int sourceAfter, counts;
    };
    // Sources refused by an older revision read back as 2 with 12000 counts: 5 at revision 31 and
    // 7 at 32. At 33 both are kept. Source 0 uses the drive encoder: 10 lines times 4 is 40.
    const Case cases[] = {
        {33, 4, 4, 12000}, {33, 5, 5, 12000}, {33, 6, 6, 0},  {31, 5, 2, 12000},
        {32, 7, 2, 12000}, {33, 7, 7, 4000},  {33, 0, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rev) + "/" + std::to_string(c.source));
        auto reg = MakeRegistry(REG_XOL4, c.rev);
        SetByName(*reg, "RkDriveEncoder.EncoderLinesPerRev", 10);
        SetByName(*reg, "VirtualMaster.CharacteristicLength", 10000);
        TqlVariant two(2);
        // The decimals must be two for 250 to mean 2.50. Source 7 then gives 10000 / 2.50 = 4000
        // counts; taking the stored 250 as it stands would give 40.
        ASSERT_EQ(reg->SetAttribute("VirtualMaster.CharacteristicDistance", ATTR_LSBDigits, two), S_OK);
        SetByName(*reg, "VirtualMaster.CharacteristicDistance", 250);  // 2.50
        SetByName(*reg, "MasterEncoder.SpeedFeedbackSelector", c.source);
        EXPECT_EQ(IntByName(*reg, "MasterEncoder.SpeedFeedbackSelector"), c.sourceAfter);
        EXPECT_EQ(IntByName(*reg, "MasterEncoder.cvxMasterEncoderCounts"), c.counts);
    }
}

TEST(CalcEncoders, SameSourceWarnsOnBothSelectors) {
    auto reg = MakeRegistry(REG_XOL4, 33);
    // The warning needs both selectors on the same source. Each gets its own text, naming the
    // other encoder.
    SetByName(*reg, "RkDrive.SpeedFeedbackSelector", 1);
    SetByName(*reg, "MasterEncoder.SpeedFeedbackSelector", 1);
    EXPECT_EQ(IntByName(*reg, "RkDrive.SpeedFeedbackSelector", ATTR_cvxWarning), 1);
    EXPECT_EQ(IntByName(*reg, "MasterEncoder.SpeedFeedbackSelector", ATTR_cvxWarning), 1);
    EXPECT_EQ(TextByName(*reg, "RkDrive.SpeedFeedbackSelector", ATTR_cvxWarningMsg),
              "This parameter cannot be the same as the master encoder source.");
    EXPECT_EQ(TextByName(*reg, "MasterEncoder.SpeedFeedbackSelector", ATTR_cvxWarningMsg),
              "This parameter cannot be the same as the follower encoder source.");
    // Only the drive's selector moves, yet the warning must go from both, and the message has to
    // be emptied along with the flag.
    SetByName(*reg, "RkDrive.SpeedFeedbackSelector", 0);
    EXPECT_EQ(IntByName(*reg, "RkDrive.SpeedFeedbackSelector", ATTR_cvxWarning), 0);
    EXPECT_EQ(IntByName(*reg, "MasterEncoder.SpeedFeedbackSelector", ATTR_cvxWarning), 0);
    EXPECT_EQ(TextByName(*reg, "MasterEncoder.SpeedFeedbackSelector", ATTR_cvxWarningMsg), "");
}

TEST(CalcEncoders, EncoderOutputSimulatesTheMarkedSlot) {
    struct Case {
        int rev;
        int slot1, slot2, slot3, output2, output3;
        int simulation2, simulation3;  // -1: left as it was
    };
    // Slot type 2 marks the slot to simulate: in slot 1 it gives 1549, in slot 3 it gives 1749,
    // and with no such slot the result is 0. Only an encoder module (type 4) whose output source
    // is 7 is written, so output source 5 in the first row and slot 3's own type 2 in the second
    // leave the value alone. Revision 32 writes nothing.
    const Case cases[] = {
        {33, 2, 4, 4, 7, 5, 1549, -1},
        {33, 4, 4, 2, 7, 7, 1749, -1},
        {33, 4, 4, 4, 7, 7, 0, 0},
        {32, 2, 4, 4, 7, 7, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rev);
        auto reg = MakeRegistry(REG_XOL4, c.rev);
        FitModule(*reg, 2, 4);
        FitModule(*reg, 3, 4);
        // 99 is a value the calculation is not expected to produce, so a slot left alone can be
        // told from one that was set to 0.
        SetByName(*reg, "Xol4Slot2.EncoderSimulationSource", 99);
        SetByName(*reg, "Xol4Slot3.EncoderSimulationSource", 99);
        SetByName(*reg, "Xol4Slot2.EncoderOutputSource", c.output2);
        SetByName(*reg, "Xol4Slot3.EncoderOutputSource", c.output3);
        SetByName(*reg, "Hardware.Slot1ModuleType", c.slot1);
        SetByName(*reg, "Hardware.Slot2ModuleType", c.slot2);
        SetByName(*reg, "Hardware.Slot3ModuleType", c.slot3);
        // Written last, when the outputs and all three slot types are in place, so that the
        // calculation works from the complete set and not from a half-changed one.
        SetByName(*reg, "Hardware.cvxDoneSwapingSlots", 1);
        EXPECT_EQ(IntByName(*reg, "Xol4Slot2.EncoderSimulationSource"), c.simulation2 < 0 ? 99 : c.simulation2);
        EXPECT_EQ(IntByName(*reg, "Xol4Slot3.EncoderSimulationSource"), c.simulation3 < 0 ? 99 : c.simulation3);
    }
}

TEST(CalcEncoders, OtherFamiliesAreLeftAlone) {
    auto reg = MakeRegistry(REG_KOR4, 33);
    // 77 cannot come from a lines-times-four count, so finding it after a full run shows that the
    // motor count was not recalculated for REG_KOR4.
    SetByName(*reg, "MotorAxis.cvxMotorEncoderCounts", 77);
    SetByName(*reg, "MasterEncoder.SpeedFeedbackSelector", 7);
    ASSERT_EQ(reg->_InvokeAllCalcs(FALSE), S_OK);
    EXPECT_EQ(IntByName(*reg, "MotorAxis.cvxMotorEncoderCounts"), 77);
    EXPECT_EQ(IntByName(*reg, "MasterEncoder.SpeedFeedbackSelector"), 7);
    ASSERT_NE(reg->GetEncoderCounts(), nullptr);
    // Invoke reports 1 here as well, although the family is left alone; having nothing to do is
    // not an error.
    EXPECT_EQ(reg->GetEncoderCounts()->Invoke(), 1);
    // The conversion itself does not depend on the registry: types 0 and 3 multiply the lines by
    // four, and type 2 returns them unchanged.
    EXPECT_EQ(CalcEncoderCounts::Counts(1024, 0), 4096);
    EXPECT_EQ(CalcEncoderCounts::Counts(1024, 3), 4096);
    EXPECT_EQ(CalcEncoderCounts::Counts(1024, 2), 1024);
}
