// The program node's line records, look-ups and address shifts, the code
// checksum and the bytes a program text is stored as.
#include <gtest/gtest.h>

#include "projmodel/programs/PrgLineRecords.h"

namespace {
// Records at addresses 0 (line 1), 10 (line 3) and 20 (line 5).
PrgLineRecords ThreeLines() {
    // The addresses rise from call to call, and every gap is 10 wide, so a test can pick an
    // address inside a record, on its start or past the last one.
    PrgLineRecords lines;
    lines.GetInstrMsg(1, 0);
    lines.GetInstrMsg(3, 10);
    lines.GetInstrMsg(5, 20);
    return lines;
}

// Lists the positions in stored order, so one comparison checks which records moved and which
// stayed.
std::vector<int> Addresses(const PrgLineRecords& lines) {
    std::vector<int> out;
    for (const PrgInstrMsg& r : lines.Records()) out.push_back(r.position);
    return out;
}
}  // namespace

TEST(PrgLineRecords, GetInstrMsgReusesTheLastRecordOnlyForTheSameLineAndAddress) {
    PrgLineRecords lines;
    EXPECT_EQ(lines.Current(), nullptr);
    PrgInstrMsg* first = lines.GetInstrMsg(1, 0);
    EXPECT_EQ(lines.GetInstrMsg(1, 0), first);
    // Each of these two calls differs from the record before it in one part only, first the
    // address, then the line. Either difference is enough for a new record, which makes 1 + 2 = 3.
    lines.GetInstrMsg(1, 4);
    lines.GetInstrMsg(2, 4);
    ASSERT_EQ(lines.Records().size(), 3u);
    EXPECT_EQ(lines.Current()->line, 2);
    EXPECT_EQ(lines.Current()->redDot, 0);
    EXPECT_TRUE(lines.Current()->message.empty());
    // Clearing must drop the current record too, or Current would still hand out a pointer to a
    // record that is gone.
    lines.Clear();
    EXPECT_TRUE(lines.Empty());
    EXPECT_EQ(lines.Current(), nullptr);
    EXPECT_EQ(lines.FindLineRecordExact(1), nullptr);
}

TEST(PrgLineRecords, LineLookUpsFindTheRecordAndPreferAnErroneousLaterOne) {
    PrgLineRecords lines;
    lines.GetInstrMsg(1, 0);
    lines.GetInstrMsg(2, 2);
    lines.GetInstrMsg(2, 6)->redDot = 1;
    lines.GetInstrMsg(4, 8);
    // Forward from the cursor, then back to an earlier line from the head.
    ASSERT_NE(lines.FindLineRecordExact(4), nullptr);
    EXPECT_EQ(lines.FindLineRecordExact(4)->position, 8);
    ASSERT_NE(lines.FindLineRecordExact(2), nullptr);
    // The exact look-up ignores redDot and answers the first record of the line, 2 and not 6.
    EXPECT_EQ(lines.FindLineRecordExact(2)->position, 2);
    EXPECT_EQ(lines.FindLineRecordExact(1)->position, 0);
    EXPECT_EQ(lines.FindLineRecordExact(3), nullptr);
    EXPECT_EQ(lines.FindLineRecordExact(5), nullptr);
    // The error look-up answers the erroneous second record of line 2.
    EXPECT_EQ(lines.FindLineRecord(2)->position, 6);
    EXPECT_EQ(lines.FindLineRecord(4)->position, 8);
    EXPECT_EQ(lines.FindLineRecord(1)->position, 0);
    EXPECT_EQ(lines.FindLineRecord(9), nullptr);
    EXPECT_EQ(lines.FindLineRecord(2)->position, 6);
}

TEST(PrgLineRecords, FindLineByAddressGivesTheRecordHoldingTheAddress) {
    PrgLineRecords empty;
    EXPECT_EQ(empty.FindLineByAddress(0), nullptr);
    PrgLineRecords lines = ThreeLines();
    const struct {
        int address, line;
    } cases[] = {{0, 1}, {9, 1}, {10, 3}, {15, 3}, {20, 5}, {25, 5}, {-3, 1}};
    for (const auto& c : cases) {
        const PrgInstrMsg* r = lines.FindLineByAddress(c.address);
        ASSERT_NE(r, nullptr) << c.address;
        EXPECT_EQ(r->line, c.line) << "address " << c.address;
    }
}

TEST(PrgLineRecords, ShiftLineAddressesHonoursTheElseMarker) {
    PrgLineRecords plain = ThreeLines();
    // The start address is included: 10 becomes 14 and 20 becomes 24, while 0 lies before it and
    // stays.
    EXPECT_EQ(plain.ShiftLineAddresses(10, 4, 0), 1);
    EXPECT_EQ(Addresses(plain), (std::vector<int>{0, 14, 24}));

    PrgLineRecords marked = ThreeLines();
    // This record carries the same marker as the shift's third argument, so it keeps address 10
    // although the shift starts there. The shift also resets the marker to 0.
    marked.FindLineRecordExact(3)->elseFlag = 7;
    marked.ShiftLineAddresses(10, 4, 7);
    EXPECT_EQ(Addresses(marked), (std::vector<int>{0, 10, 24}));
    EXPECT_EQ(marked.FindLineRecordExact(3)->elseFlag, 0);
}

TEST(ProgramCodeChecksum, IsCrc16Modbus) {
    const std::string check = "123456789";
    EXPECT_EQ(ProgramCodeChecksum(reinterpret_cast<const BYTE*>(check.data()), check.size()), 0x4B37);
    // With no bytes the sum is its start value, and the null pointer must not be read.
    EXPECT_EQ(ProgramCodeChecksum(nullptr, 0), 0xFFFF);
    // The end-word-only program and a changed byte give different sums.
    std::vector<BYTE> endOnly{0x00, 0x38};
    std::vector<BYTE> changed{0x00, 0x39};
    EXPECT_NE(ProgramCodeChecksum(endOnly), ProgramCodeChecksum(changed));
    // A Modbus request without its checksum. Modbus sends the low byte first, so 0xCDC5 would
    // follow it as C5 CD.
    const BYTE modbusRequest[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    EXPECT_EQ(ProgramCodeChecksum(modbusRequest, sizeof modbusRequest), 0xCDC5);
}

TEST(ProgramTextBytes, AddsALineBreakOnlyWhereTheTextLacksOne) {
    // The rows turn on the last two characters. A line break is added when there are at least two,
    // the last is not a line feed and the one before it is not a carriage return. So "Move\rX"
    // stays as it is, while "Move\rXY" gets one.
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"", ""},
        {"M", "M"},
        {"Mv", "Mv\r\n"},
        {"Move\n", "Move\n"},
        {"Move\r\n", "Move\r\n"},
        {"Move\rX", "Move\rX"},
        {"Move\rXY", "Move\rXY\r\n"},
        {"Move\rx\n", "Move\rx\n"},
        {"\r.", "\r."},
    };
    for (const auto& c : cases) {
        // The old content shows that the bytes are replaced, not appended to; the empty text must
        // leave nothing.
        std::vector<BYTE> bytes{'o', 'l', 'd'};
        ASSERT_TRUE(ProgramTextBytes(c.text, bytes)) << c.text;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.stored) << c.text;
    }
}

TEST(ProgramTextBytes, RefusesATextTheRegistryCannotHoldAndKeepsTheOldBytes) {
    std::vector<BYTE> bytes{'o', 'l', 'd'};
    // The text already ends in a line break, so nothing is added and it fills the limit exactly.
    std::string limit(kMaxProgramTextBytes - 2, 'x');
    limit += "\r\n";
    ASSERT_TRUE(ProgramTextBytes(limit, bytes));
    EXPECT_EQ(bytes.size(), kMaxProgramTextBytes);
    std::vector<BYTE> old{'o', 'l', 'd'};
    EXPECT_FALSE(ProgramTextBytes(std::string(kMaxProgramTextBytes + 1, 'x'), old));
    EXPECT_EQ(old, (std::vector<BYTE>{'o', 'l', 'd'}));
    // The line end the store adds must fit too.
    EXPECT_FALSE(ProgramTextBytes(std::string(kMaxProgramTextBytes - 1, 'x'), old));
    // Limit - 1 characters plus the two added bytes make limit + 1, so a text that would fit by
    // itself is refused.
    EXPECT_EQ(old, (std::vector<BYTE>{'o', 'l', 'd'}));
    ASSERT_TRUE(ProgramTextBytes(std::string(kMaxProgramTextBytes - 2, 'x'), old));
    EXPECT_EQ(old.size(), kMaxProgramTextBytes);
}

TEST(ProgramKeyDataText, IsTheFirstLineOfATextWithALineFeed) {
    EXPECT_EQ(ProgramKeyDataText("Move\r\nEnd\r\n"), "Move");
    EXPECT_EQ(ProgramKeyDataText("Move\nEnd"), "Move");
    // Without a line feed there is no key data at all, even when a carriage return splits the
    // text. Once a line feed follows somewhere, the first carriage return does end the line, as in
    // the last row.
    EXPECT_EQ(ProgramKeyDataText("Move"), "");
    EXPECT_EQ(ProgramKeyDataText("Move\rEnd"), "");
    EXPECT_EQ(ProgramKeyDataText("\nEnd"), "");
    EXPECT_EQ(ProgramKeyDataText("A\rB\nC"), "A");
}

TEST(ProgramPrintLine, TabsFillToTheNextTabStopAndTrailingBlanksGo) {
    struct Case {
        const char* line;
        int tab;
        const char* printed;
    };
    // Stops are counted in printed columns. In "a\tb\tc" with size 3 the first tab fills columns 1
    // and 2, b lands on 3, the next tab fills 4 and 5, and c lands on 6. Blanks are cut after the
    // tabs are filled, so a lone tab prints as nothing.
    const Case cases[] = {
        {"\tEnd", 4, "    End"},           // a tab at the start gives tab-size blanks
        {"abc\tX", 4, "abc X"},            // one blank reaches the stop
        {"abcd\tX", 4, "abcd    X"},       // on a stop: the next one
        {"a\tb\tc", 3, "a  b  c"},
        {"Wait For Time 5  \t \r", 4, "Wait For Time 5"},
        {"\t", 8, ""},
        {"x\ty", 0, "x   y"},           // no tab size: 4
    };
    for (const Case& c : cases) EXPECT_EQ(ProgramPrintLine(c.line, c.tab), c.printed) << c.line;
}
