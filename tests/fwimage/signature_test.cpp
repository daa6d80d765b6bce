/*
 * Tests the conditions that decide whether an image suits a device: its ids, and its serial date,
 * revision and register values. A serial, revision or register test that holds answers with one
 * WORD, action in the high byte and chapter in the low byte, and one that does not answers 0xFFFF.
 * The table tests set conditions directly, while the others take a whole signature through its INI
 * sections or its archive. The do-not-care value is static and so shared between tests.
 */
#include "TestHelpers.h"

#include "fwimage/Signature.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <algorithm>

using fwtest::TempDirTest;

namespace {

// Both arrays follow the argument order of SetSignature and Test: product group, subgroup, product
// id, then the three option ids. A signature keeps the first four as bytes and the last two as
// 16-bit values.
struct IdCase {
    const char* name;
    short dnc;
    WORD sig[6];
    WORD dev[6];
    bool match;
};

// With -1 the do-not-care mark takes the width of its field: 0xFF in the four byte fields, 0xFFFF
// in the last two. For a byte field the device value is cut down as well, so 0x101 matches group 1
// and 0xFFFF counts as do-not-care.
TEST(SignatureTest, IdentityTestHonoursTheDoNotCareValueOnBothSides) {
    const IdCase cases[] = {
        {"exact", -1, {1, 3, 7, 5, 2, 9}, {1, 3, 7, 5, 2, 9}, true},
        {"one field differs", -1, {1, 3, 7, 5, 2, 9}, {1, 3, 7, 6, 2, 9}, false},
        {"all do-not-care matches anything", -1,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFFFF, 0xFFFF}, {4, 8, 15, 16, 23, 42}, true},
        {"device do-not-care matches anything", -1, {1, 3, 7, 5, 2, 9}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, true},
        {"byte fields use the low byte of the device value", -1, {1, 3, 7, 5, 2, 9}, {0x101, 3, 7, 5, 2, 9}, true},
        {"16-bit option ids compare whole", -1, {1, 3, 7, 5, 0x0102, 9}, {1, 3, 7, 5, 0x0002, 9}, false},
        {"other do-not-care value", 0, {0, 3, 0, 5, 0, 0}, {9, 3, 9, 5, 9, 9}, true},
        {"0xFF is an ordinary value when do-not-care is 0", 0, {0xFF, 3, 0, 5, 0, 0}, {9, 3, 9, 5, 9, 9}, false},
    };
    for (const IdCase& c : cases) {
        CSignature::SetDoNotCare(c.dnc);
        CSignature s;
        s.SetSignature(c.sig[0], c.sig[1], c.sig[2], c.sig[3], c.sig[4], c.sig[5]);
        EXPECT_EQ(s.Test(c.dev[0], c.dev[1], c.dev[2], c.dev[3], c.dev[4], c.dev[5]) != 0, c.match) << c.name;
    }
    // The value outlives this test; left at 0, the 0xFF fields of later tests would be compared as
    // ordinary ids.
    CSignature::SetDoNotCare(-1);
}

struct RevCase {
    const char* lower;
    const char* upper;
    const char* device;
    bool match;
};

// Letters are compared before numbers. A20 lies in A10..B05 although 20 is above 5, since A is
// below B and the upper number then no longer counts. With equal letters the digits compare as a
// number, so A10 lies above A6.
TEST(RevisionTest, RangeOrdersLettersFirstThenNumber) {
    const RevCase cases[] = {
        {"A10", "B05", "A20", true},  // between the bounds as one ordered value
        {"A10", "B05", "A09", false},
        {"A10", "B05", "B06", false},
        {"A10", "B05", "B05", true},
        {"A6  ", "ZZZZ", "B1", true},   // the downgrade guard holds for every later revision
        {"A6  ", "ZZZZ", "A5", false},
        {"A6  ", "ZZZZ", "A10", true},
        {"A1  ", "A4  ", "A4", true},
        {"A1  ", "A4  ", "B2", false},
        {"A", "A", "A", true},          // no digits: number 0xFFFF on every side
        {"A1", "A9", "A", false},       // 0xFFFF lies above every upper number but 0xFFFF
        {"a10", "a20", "A12", true},    // bounds are compared upper-cased
        {"a10", "a20", "a12", false},   // the device text is not: 'a' lies above 'A'
    };
    for (const RevCase& c : cases) {
        CRevision r;
        r.SetRange(c.lower, c.upper);
        r.SetAction(CAction::NO);
        r.SetChapter(4);
        WORD expected = c.match ? WORD(0x0204) : WORD(0xFFFF);
        EXPECT_EQ(r.TestRevision(c.device), expected) << c.lower << ".." << c.upper << " device " << c.device;
    }
}

TEST(RevisionTest, SplitReadsLettersAndNumber) {
    std::string prefix;
    WORD number = 0;
    CRevision::Split("A6  ", prefix, number);
    EXPECT_EQ(prefix, "A");
    EXPECT_EQ(number, 6);
    CRevision::Split("ZZZZ", prefix, number);
    EXPECT_EQ(prefix, "ZZZZ");
    EXPECT_EQ(number, 0xFFFF);
    CRevision::Split("X70000", prefix, number);
    // The number keeps 16 bits: 70000 - 65536 leaves 4464.
    EXPECT_EQ(number, static_cast<WORD>(70000));
}

// A bound holds the year in its second-lowest byte and the week in its lowest: 0x0534 is year 5,
// week 52. The serial starts with the same as four decimal digits, so "0512ABC" is year 5, week
// 12, or 0x050C, which lies between 0x0501 and 0x0534.
struct SerialCase {
    DWORD lower, upper;
    const char* serial;
    bool match;
};

// Years are ordered across the turn of the century, so comparing the bytes as they stand would not
// do: 0x5F01..0x0001 runs from week 1 of 1995 to week 1 of 2000 and takes in "9540".
TEST(SerialTest, DateRangeOfTheSerialNumber) {
    const SerialCase cases[] = {
        {0x0501, 0x0534, "0512ABC", true},
        {0x0501, 0x0534, "0553ABC", false},  // 0x34 is week 52
        {0x0501, 0xFFFFFFFF, "0512ABC", true},   // the INI default: no upper bound
        {0x0501, 0xFFFFFFFF, "0412ABC", false},  // ... the lower bound still holds
        {0x0501, 0x0000FFFF, "2650ABC", true},
        {0x5F01, 0x0001, "9540", true},          // 1995 lies below 2000
        {0x0001, 0x5A34, "9510", false},         // 95 is 1995, below 00
        {0xFF00, 0x0001, "9901", true},          // lower year 255 admits every date
        {0x0501, 0x0534, "05", false},           // no week: no date
    };
    for (const SerialCase& c : cases) {
        CSerial s;
        s.SetRange(c.lower, c.upper);
        EXPECT_EQ(s.TestSerial(c.serial) != 0xFFFF, c.match) << std::hex << c.lower << ".." << c.upper << " " << c.serial;
    }
}

// The register is the left operand: LT holds if the register is below the value. BIT masks the
// register and then wants equality: 0x1234 & 0x00F0 is 0x0030, not 0x0010, while 0x0019 gives
// 0x0010. A mask of 0 does not disturb the other equations.
TEST(ModbusTest, EquationsCompareUnsigned) {
    struct Case {
        WORD eq, value, mask, reg;
        bool match;
    } cases[] = {
        {CModbus::BIT, 0x0010, 0x00F0, 0x1234, false},
        {CModbus::BIT, 0x0010, 0x00F0, 0x0019, true},
        {CModbus::EQ, 5, 0, 5, true},
        {CModbus::NE, 5, 0, 5, false},
        {CModbus::LT, 0x8000, 0, 0x7FFF, true},  // unsigned: 0x7FFF < 0x8000
        {CModbus::GT, 0x7FFF, 0, 0x8000, true},
        {CModbus::LE, 5, 0, 5, true},
        {CModbus::GE, 5, 0, 4, false},
        {9, 5, 0, 5, true},  // unknown equation works as EQ
        {9, 5, 0, 6, false},
    };
    for (const Case& c : cases) {
        CModbus m;
        // SetModbus takes the value before the equation, the reverse of the table's columns; both
        // are WORD, so a swap would still compile.
        m.SetModbus(40001, c.value, c.eq, c.mask);
        EXPECT_EQ(m.TestValue(c.reg) != 0xFFFF, c.match) << "eq " << c.eq << " reg " << c.reg;
    }
}

class SignatureIniTest : public TempDirTest {};

// Action words match in either case and with blanks around them, and a missing key gives NO
// without an error line. Expression does depend on case: bt is not BT and ends up as EQ.
TEST_F(SignatureIniTest, ActionAndExpressionKeywords) {
    std::string ini = Path("cfg.ini");
    fwtest::WriteText(ini,
                      "[A]\nAction=info\n[B]\nAction= Yes \n[C]\n[D]\nAction=NOTIFY\n[G]\nAction=DENY\n"
                      "[H]\nAction=DISABLE\n[I]\nAction=NO\n"
                      "[E]\nExpression=bt\nAction=Y\n[F]\nExpression=BT\nMask=240\nValue=16\nAddress=40010\n");
    // Whole keywords; any other word is refused as NO with an ERROR line.
    const struct {
        const char* section;
        BYTE action;
        bool refused;
    } actions[] = {{"A", CAction::INFO, false}, {"B", CAction::YES, false}, {"C", CAction::NO, false},
                   {"D", CAction::NO, true},    {"G", CAction::NO, true},   {"H", CAction::NO, true},
                   {"I", CAction::NO, false}};
    for (const auto& c : actions) {
        CRevision r;
        r.ReadIni(ini, c.section);
        EXPECT_EQ(r.GetAction(), c.action) << c.section;
        const auto& lines = r.GetReportLines();
        bool error = std::any_of(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.find("ERROR: unknown action") != std::string::npos; });
        EXPECT_EQ(error, c.refused) << c.section;
    }
    CModbus lower;
    lower.ReadIni(ini, "E");
    EXPECT_EQ(lower.GetEquate(), CModbus::EQ);
    CModbus bit;
    bit.ReadIni(ini, "F");
    EXPECT_EQ(bit.GetEquate(), CModbus::BIT);
    EXPECT_EQ(bit.GetMask(), 0xF0);
    EXPECT_EQ(bit.GetValue(), 0x10);
    EXPECT_EQ(bit.GetAddress(), 40010u);
    EXPECT_EQ(bit.GetAction(), CAction::NO);
}

// Count keys say how many numbered sections to read, each named after the signature's own section,
// as in SIG_REVISION_1. Numbers are decimal: 1281 is 0x0501, week 1 of year 5. A serial test
// without an Upper key has no upper bound.
TEST_F(SignatureIniTest, SignatureReadsItsTestsAndDefaultsToDoNotCare) {
    std::string ini = Path("cfg.ini");
    fwtest::WriteText(ini,
                      "[SIG]\nProductGroup=1\nOption1ID=5\nAction=YES\nSerialCount=1\nRevisionCount=2\nModbusCount=1\n"
                      "[SIG_SERIAL_0]\nLower=1281\nAction=INFO\nChapter=2\n"
                      "[SIG_REVISION_0]\nLower=A1\nUpper=A4\nAction=INFO\nChapter=1\n"
                      "[SIG_REVISION_1]\nLower=A6\nUpper=ZZZZ\nAction=NO\nChapter=3\n"
                      "[SIG_MODBUS_0]\nAddress=40001\nExpression=GE\nValue=7\nAction=YES\n");
    CSignature s;
    s.ReadIni(ini, "SIG");
    EXPECT_EQ(s.GetProductGroup(), 1);
    EXPECT_EQ(s.GetProductSubGroup(), 0xFF);
    EXPECT_EQ(s.GetOption1ID(), 5);
    EXPECT_EQ(s.GetOption2ID(), 0xFFFF);
    ASSERT_EQ(s.GetSerialArray().size(), 1u);
    EXPECT_EQ(s.GetSerialArray()[0].GetLower(), 1281u);
    EXPECT_EQ(s.GetSerialArray()[0].GetUpper(), 0xFFFFFFFFu);
    EXPECT_EQ(s.GetSerialArray()[0].GetActionWord(), 0x0302);
    ASSERT_EQ(s.GetRevisionArray().size(), 2u);
    EXPECT_EQ(s.GetRevisionArray()[1].TestRevision("B1"), 0x0203);
    ASSERT_EQ(s.GetModbusArray().size(), 1u);
    EXPECT_EQ(s.GetModbusArray()[0].GetEquate(), CModbus::GE);
    // The tests' reports are part of the signature's report.
    const auto& lines = s.GetReportLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "** SIG_REVISION_1 **"), lines.end());
}

TEST_F(SignatureIniTest, NegativeCountIsReportedAndIgnored) {
    std::string ini = Path("cfg.ini");
    // Neither -1 nor 70000 fits a 16-bit count, and each leaves its list empty; wrapped to 16 bits
    // they would ask for 65535 and 4464 sections.
    fwtest::WriteText(ini, "[SIG]\nSerialCount=-1\nRevisionCount=70000\n");
    CSignature s;
    s.ReadIni(ini, "SIG");
    EXPECT_TRUE(s.GetSerialArray().empty());
    EXPECT_TRUE(s.GetRevisionArray().empty());
}

TEST_F(SignatureIniTest, WrittenSignatureReadsBackWithEveryTest) {
    CSignature s;
    s.SetSignature(1, 3, 0xFF, 6, 0xFFFF, 2);
    s.SetAction(CAction::INFO);
    s.SetChapter(2);
    CSerial serial;
    serial.SetRange(0x0501, 0x0534);
    s.GetSerialArray().push_back(serial);
    CRevision rev;
    rev.SetRange("A6  ", "ZZZZ");
    rev.SetAction(CAction::NO);
    rev.SetChapter(1);
    s.GetRevisionArray().push_back(rev);
    CModbus mb;
    mb.SetModbus(40005, 0x10, CModbus::BIT, 0xF0);
    s.GetModbusArray().push_back(mb);
    std::string ini = Path("out.ini");
    s.WriteIni(ini, "S");

    CSignature back;
    back.ReadIni(ini, "S");
    CArchive a, b;
    s.Serialize(a);
    back.Serialize(b);
    EXPECT_EQ(a.Buffer(), b.Buffer());
}

TEST(SignatureArchiveTest, LayoutOfASignatureWithOneTestOfEachKind) {
    CSignature s;
    s.SetSignature(1, 3, 0, 5, 0x0102, 0xFFFF);
    s.SetAction(CAction::YES);
    CSerial serial;
    serial.SetRange(0x0501, 0x0534);
    serial.SetAction(CAction::INFO);
    serial.SetChapter(1);
    s.GetSerialArray().push_back(serial);
    CRevision rev;
    rev.SetRange("A1", "A9");
    rev.SetAction(CAction::NO);
    s.GetRevisionArray().push_back(rev);
    CModbus mb;
    // No action is set on this test, and the expected bytes 1, 0 show that it starts as YES; a
    // register test read from an INI section without an Action key is NO.
    mb.SetModbus(40001, 0x0010, CModbus::BIT, 0x00F0);
    s.GetModbusArray().push_back(mb);
    CArchive ar;
    s.Serialize(ar);
    // After the ids, action and chapter come three lists, each led by a 16-bit count. The mask is
    // stored before the value, unlike the argument order of SetModbus, and 40001 appears as 0x41,
    // 0x9C, low byte first.
    const std::vector<BYTE> expected = {
        1, 3, 0, 5, 0x02, 0x01, 0xFF, 0xFF, 1, 0,                   // ids, action YES chapter 0
        1, 0, 0x01, 0x05, 0, 0, 0x34, 0x05, 0, 0, 3, 1,             // one serial test
        1, 0, 2, 'A', '1', 2, 'A', '9', 2, 0,                       // one revision test
        1, 0, 0x41, 0x9C, 0, 0, 6, 0, 0xF0, 0, 0x10, 0, 1, 0,       // one register test
    };
    EXPECT_EQ(ar.Buffer(), expected);

    CArchive in(expected);
    CSignature back;
    back.Serialize(in);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back.GetOption2ID(), 0x0102);
    EXPECT_EQ(back.GetModbusArray()[0].GetAddress(), 40001u);
    EXPECT_EQ(back.GetRevisionArray()[0].GetUpper(), "A9");
}

TEST(SignatureArchiveTest, CountsLargerThanTheDataAreRefused) {
    // A revision count of 0xFFFF followed by a DWORD of 0x10000000.
    std::vector<BYTE> bytes = {1, 3, 0, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0x10};
    // Ids, action and chapter take 10 bytes and the empty serial list 2. After the revision count
    // four bytes remain, enough for one test with two empty texts at most, so asking for 65535 of
    // them must end in an exception.
    CArchive in(bytes);
    CSignature s;
    EXPECT_THROW(s.Serialize(in), CArchiveException);
}

}  // namespace
