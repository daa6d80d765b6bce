// Fault and error reports on registries built from the shipped description
// data: the named fault instances, the fault list and when the fault window
// must pop up.
#include <gtest/gtest.h>

#include <algorithm>

#include "registry/calc/CalcError.h"
#include "registry/calc/CalcKorFaults.h"
#include "tests/registry/CalcTestHelpers.h"

namespace {

size_t Lines(const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
    return n;
}

std::vector<unsigned> FaultInstances(CoRegistry& reg) {
    std::vector<unsigned> out;
    for (unsigned n = 0; n < 255; ++n)
        if (reg.GetRegNode(Addr{0x5019, static_cast<RegistryIdType>(0x9C00 | n)})) out.push_back(n);
    return out;
}

}  // namespace

TEST(CalcFaults, WindowPopsUpForNewFaultsOnly) {
    auto reg = MakeRegistry(REG_KORWYB, 30);
    struct Step {
        unsigned bitmap;
        int reset;
        int window;  // -1: not written (left at 5)
        size_t lines;
    };
    const Step steps[] = {
        {0x1, 0, 1, 1},   // a new fault
        {0x3, 0, 1, 2},   // a second one
        {0x2, 0, 1, 1},   // the first clears, one remains: still up
        {0x0, 0, 0, 0},   // the list is empty
        {0x4, 1, -1, 1},  // while resetting the window is not written
        {0x4, 0, 1, 1},   // the fault that came during the reset still counts
        {0x0, 0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.bitmap);
        SetByName(*reg, "Fault.cvxDisplayWindow", 5);
        SetByName(*reg, "Fault.Reset", s.reset);
        SetByName(*reg, "Fault.DriveFaultsBitmap", static_cast<int>(s.bitmap));
        EXPECT_EQ(IntByName(*reg, "Fault.cvxDisplayWindow"), s.window < 0 ? 5 : s.window);
        EXPECT_EQ(Lines(TextByName(*reg, "Fault.cvxReference")), s.lines);
    }
}

TEST(CalcFaults, DriveFaultInstancesByModelAndRevision) {
    struct Case {
        RegTypeEnum type;
        int rev;
        std::vector<unsigned> faults;
    };
    const std::vector<unsigned> common = {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 23};
    auto with = [&](std::initializer_list<unsigned> more) {
        std::vector<unsigned> out = common;
        out.insert(out.end(), more);
        std::sort(out.begin(), out.end());
        return out;
    };
    const Case cases[] = {
        {REG_KORWYB, 30, common},
        {REG_KORWYB, 34, with({24})},
        {REG_KORWYIDN, 30, with({20, 21, 22})},
        {REG_VYXB, 30, with({14})},
        {REG_VYXIDN, 34, with({14, 20, 21, 22, 24})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "@" + std::to_string(c.rev));
        auto reg = MakeRegistry(c.type, c.rev);
        EXPECT_EQ(FaultInstances(*reg), c.faults);
    }
    auto reg = MakeRegistry(REG_KORWYB, 30);
    EXPECT_EQ(TextByName(*reg, "Fault.1", ATTR_cvxUserName), "fltEncoderState");
    EXPECT_EQ(TextByName(*reg, "Fault.1", ATTR_cvxAbbrevName), "Encoder State");
    EXPECT_EQ(TextByName(*reg, "Fault.8", ATTR_cvxAbbrevName), "Travel Fault -");
}

TEST(CalcFaults, VyxPFaultInstancesByRevision) {
    for (int rev : {31, 34}) {
        SCOPED_TRACE(rev);
        auto reg = MakeRegistry(REG_VYXP, rev);
        const std::vector<unsigned> faults = FaultInstances(*reg);
        const bool later = rev >= 34;
        EXPECT_EQ(std::count(faults.begin(), faults.end(), 2u), later ? 1 : 0);
        EXPECT_EQ(std::count(faults.begin(), faults.end(), 50u), later ? 1 : 0);
        EXPECT_EQ(std::count(faults.begin(), faults.end(), 44u), 1);
        EXPECT_EQ(std::count(faults.begin(), faults.end(), 41u), 0);  // DeviceNet faults: the DeviceNet variant only
    }
    auto dn = MakeRegistry(REG_VYXPDN, 30);
    const std::vector<unsigned> faults = FaultInstances(*dn);
    EXPECT_EQ(std::count(faults.begin(), faults.end(), 41u), 1);
    EXPECT_EQ(TextByName(*dn, "Fault.41", ATTR_cvxAbbrevName), "DNConnTimeoutFault");
}

// The fault list names each active fault: a Vyx-P's and a drive family's
// faults by their names, the option module's drive trip with the trip code
// its drive reports (read from error 0, which the report makes for it).
TEST(CalcFaults, TheFaultListNamesTheActiveFaults) {
    struct Case {
        RegTypeEnum type;
        int rev;
        const char* bitmap;
        int bits;
        int tripCode;  // the host drive's, -1: none
        const char* text;
    };
    const Case cases[] = {
        {REG_VYXP, 36, "Fault.FaultBitmap1", 0x13, -1, "EncoderStateFault\r\nEncoderHardwareFault\r\nLowDCbusFault\r\n"},
        {REG_KORWYB, 30, "Fault.DriveFaultsBitmap", 0x13, -1, "Encoder State\r\nEncoder Hardware\r\nLow DC Bus\r\n"},
        {REG_XOL4, 36, "Xol4Error.RkDriveErrorsBitmap", 0x1, 3, "Fault 0\r\nTrip Code: OI.AC (3)\r\n"},
        {REG_XOL4, 36, "Xol4Error.RkDriveErrorsBitmap", 0x1, 230, "Fault 0\r\nTrip Code: HF30 (230)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
        auto reg = MakeRegistry(c.type, c.rev);
        if (c.tripCode >= 0) {
            ASSERT_NE(reg->GetRegNode(Addr{0x5068, 0x8B00, 0x2F17}), nullptr) << "error 0's trip code is not there";
            SetByName(*reg, "Xol4Error.0.SubErrorNumber", c.tripCode);
        }
        SetByName(*reg, c.bitmap, c.bits);
        const std::string object = std::string(c.bitmap).substr(0, std::string(c.bitmap).find('.'));
        EXPECT_EQ(TextByName(*reg, (object + ".cvxReference").c_str()), c.text);
    }
}

TEST(CalcFaults, TripCodeTexts) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {230, "Trip Code: HF30 (230)"}, {300, "Trip Code: 300"},        {0, "Trip Code: no trip (0)"},
        {27, "Trip Code: t027 (27)"},  {205, "Trip Code: SL2.HF (205)"}, {108, "Trip Code: 8.PH (108)"}, {118, "Trip Code: 8.OIAC (118)"},
        {-1, "Trip Code: -1"},         {189, "Trip Code: EnC1 (189)"},   {216, "Trip Code: t216 (216)"},
    };
    for (const Case& c : cases) EXPECT_EQ(CalcError::TripText(c.code), c.text);
    EXPECT_EQ(CalcKorFaults::FaultOfBit(2), 24);
    EXPECT_EQ(CalcKorFaults::FaultOfBit(31), 0);
}
