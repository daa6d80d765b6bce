// The log words (trip names, help topics) and the fault and error reports
// over a scripted source; the written files are read back by Python's csv
// module.
#include "platform/gui/msgbox.h"
#include "projmodel/diag/LogCodes.h"
#include "projmodel/diag/LogReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

// The first code past the name table is 231, which prints as the bare number in brackets, while
// 230 still has a name. A reserved code such as 27 keeps its table text, "t027 (27)".
TEST(LogCodes, TripTextsAndHelpTopics) {
    struct Case {
        unsigned short code;
        const char* text;
    } cases[] = {{0, "no trip (0)"},   {3, "OI.AC (3)"},   {10, "bt.th (t010) (10)"}, {27, "t027 (27)"},
                 {105, "5.PH (105)"}, {171, "UFLt (171)"}, {198, "Enc10 (198)"},    {218, "t218 (218)"},
                 {230, "HF30 (230)"}, {231, "(231)"},       {65535, "(65535)"}};
    for (const Case& c : cases) EXPECT_EQ(diag::TripText(c.code), c.text) << c.code;
    // Entry i has to hold code i, so a row inserted or dropped in the table fails here from the
    // first shifted index on.
    for (unsigned i = 0; i < 231; ++i) EXPECT_EQ(TripNames[i].code, i);

    // -1 means that a code has no help topic. The two functions number their codes independently:
    // module code 2 and drive fault 24 lead to the same topic.
    EXPECT_EQ(diag::ModuleCodeHelpId(6), -1);
    EXPECT_EQ(diag::ModuleCodeHelpId(48), 0x53930);
    EXPECT_EQ(diag::ModuleCodeHelpId(2), 0x5393B);
    EXPECT_EQ(diag::DriveFaultHelpId(24), 0x5393B);
    EXPECT_EQ(diag::DriveFaultHelpId(0), -1);
}

// Two rules act on a cell. A leading =, +, - or @ gets an apostrophe, so a spreadsheet takes the
// cell as text; a comma, quote or line break wraps the cell in quotes and doubles the inner ones.
// "-2,5" needs both, and its apostrophe lands inside the quotes.
TEST(LogReport, CellsAreQuotedAndNeverFormulas) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"Axis 1", "Axis 1"},
                 {"a,b", "\"a,b\""},
                 {"say \"hi\"", "\"say \"\"hi\"\"\""},
                 {"two\nlines", "\"two\nlines\""},
                 {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
                 {"+1", "'+1"},
                 {"-2,5", "\"'-2,5\""},
                 {"@SUM(A1)", "'@SUM(A1)"},
                 {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(diag::CsvCell(c.in), c.out) << c.in;
}

// A device and project as the report sees them: texts by (collection,
// instance-resolved item, attribute), the items whose device read fails,
// the items that exist.
class FakeSource : public diag::ReportSource {
public:
    using Key = std::tuple<RegistryIdType, RegistryIdType, RegistryIdType, unsigned short, int>;
    int type = 1;
    std::map<Key, std::string> texts;
    // Only the presence of a key counts here and in failing; the bool is not looked at, so an
    // entry set to false still marks its item.
    std::map<std::tuple<RegistryIdType, RegistryIdType, RegistryIdType>, bool> absent;
    std::map<std::tuple<RegistryIdType, RegistryIdType, RegistryIdType, unsigned short>, bool> failing;
    // The key leaves out the third id, so all the items of one log entry share a single string.
    std::map<std::tuple<RegistryIdType, RegistryIdType, unsigned short>, std::string> drags;
    int reads = 0;

    void Set(RegistryIdType a, RegistryIdType b, RegistryIdType c, unsigned short i, AttributeIdEnum attr,
             const std::string& t) {
        texts[{a, b, c, i, attr}] = t;
    }
    bool AddressExists(const RegistryIdType* x, unsigned short) override { return !absent.count({x[0], x[1], x[2]}); }
    // An item without a scripted text reads as empty instead of failing, so a forgotten Set shows
    // up as an empty cell.
    std::string Text(const RegistryIdType* x, AttributeIdEnum attr, unsigned short i) override {
        auto it = texts.find({x[0], x[1], x[2], i, attr});
        return it == texts.end() ? std::string() : it->second;
    }
    // Success depends on failing alone: an item with no text still reads well, which keeps "empty"
    // and "read failed" apart.
    bool ReadDevice(const RegistryIdType* x, unsigned short i) override {
        ++reads;
        return !failing.count({x[0], x[1], x[2], i});
    }
    bool DragString(const RegistryIdType* x, unsigned short i, std::string& t) override {
        auto it = drags.find({x[0], x[1], i});
        if (it == drags.end()) return false;
        t = it->second;
        return true;
    }
    int RegistryType() override { return type; }
    // The comma and the quotes force the report's heading to quote this cell.
    std::string RegistryTypeText() override { return "Kor-3, \"module\""; }
    // A fixed time lets the heading be compared literally and makes two builds of the same source
    // equal byte for byte.
    std::string Now() override { return "12/14/2026 01:00:00"; }
};

// Splits only at CR LF, so a bare LF inside a quoted cell stays in its line. For "a\r\nb\r\n"
// start goes 0, 3, 6 and ends at the text's size; an unterminated last line leaves start short of
// it and fails the check.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
        out.push_back(text.substr(start, pos - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return out;
}

// Compares whole lines, so a match also proves the number and position of the cells.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

FakeSource FaultDevice() {
    FakeSource s;
    s.Set(0x5022, 0x2149, 0, 0, ATTR_Title, "Drive Serial Number");
    s.Set(0x5022, 0x2149, 0, 0, ATTR_korValue, "1.05");
    s.Set(0x5006, 0x2001, 0, 0, ATTR_Title, "Name");
    // Starts with = and contains quotes, so both cell rules apply to it at once.
    s.Set(0x5006, 0x2001, 0, 0, ATTR_cvxValue, "=HYPERLINK(\"x\")");
    s.Set(0x5006, 0x2092, 0, 0, ATTR_Title, "Power Up Count");
    s.Set(0x5006, 0x2092, 0, 0, ATTR_korValue, "17");
    s.absent[{0x5022, 0x242F, 0}] = true;  // no FPGA revision on this registry
    // Entries 0, 1 and 2 of the fault log; entry 1 is not valid.
    for (unsigned short i = 0; i < 3; ++i) {
        // With "FaultType" the report takes the row's name from item 0x2090; entry 4 below has
        // another string, which is itself printed as the name.
        s.drags[{0x5014, 0xA4FF, i}] = "FaultType";
        // This item is the validity flag: "0" drops entry 1 from the report without renumbering
        // entry 2.
        s.Set(0x5014, 0xA4FF, 0x22F1, i, ATTR_korValue, i == 1 ? "0" : "1");
        s.Set(0x5014, 0xA4FF, 0x2090, i, ATTR_korValue, i == 0 ? "Over Voltage" : "Under, Voltage");
        // An empty device value still gets its apostrophe, so the expected rows hold a cell with '
        // alone.
        s.Set(0x5014, 0xA4FF, 0x20C6, i, ATTR_korValue, "");
        s.Set(0x5014, 0xA4FF, 0x2092, i, ATTR_korValue, "3");
        s.Set(0x5014, 0xA4FF, 0x2093, i, ATTR_korValue, "12.30");
    }
    s.drags[{0x5019, 0x9CFF, 4}] = "Over Voltage";
    s.Set(0x5019, 0x9CFF, 0x20A2, 4, ATTR_korValue, "2");
    return s;
}

TEST(LogReport, FaultReportSectionsAndCells) {
    FakeSource s = FaultDevice();
    s.failing[{0x5014, 0xA4FF, 0x2093, 2}] = true;  // the device does not answer for entry 2's time
    const std::vector<std::string> lines = Lines(diag::BuildFaultReport(s));
    // Stops the test here if the report is too short, because the lines up to index 5 are accessed
    // directly below.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Fault Report for Coldmere Drive");
    EXPECT_EQ(lines[2], "Date/Time printed:,,12/14/2026 01:00:00");
    EXPECT_EQ(lines[3], "RegistryType:,,\"Kor-3, \"\"module\"\"\"");
    EXPECT_EQ(lines[4], "Drive:");
    // Device values carry an apostrophe even when they are no formula, so a spreadsheet keeps
    // "12.30" as text and does not shorten it to 12.3.
    EXPECT_EQ(lines[5], ",,Drive Serial Number,'1.05");
    EXPECT_TRUE(Has(lines, ",,Name,'=HYPERLINK(\"\"x\"\")") || Has(lines, ",,Name,\"'=HYPERLINK(\"\"x\"\")\""));
    EXPECT_TRUE(Has(lines, ",,Power Up Count,'17"));
    for (const std::string& l : lines) EXPECT_EQ(l.find("FPGA"), std::string::npos) << l;
    // Entry 1 is left out; entry 2 keeps its number; a failed read says so.
    EXPECT_TRUE(Has(lines, ",0,Over Voltage,','3,'12.30"));
    EXPECT_TRUE(Has(lines, ",2,\"Under, Voltage\",','3,read failed"));
    // rfind with position 0 can match only at the start of the line, so this checks that no row
    // begins with ",1,".
    for (const std::string& l : lines) EXPECT_NE(l.rfind(",1,", 0), 0u) << l;
    EXPECT_TRUE(Has(lines, ",4,Over Voltage,'2"));
    EXPECT_TRUE(Has(lines, "Drive Fault Log:"));
}

TEST(LogReport, OfflineDeviceSectionsSayTheReadFailed) {
    // Every device read fails: no project value may pass for a device value.
    FakeSource s = FaultDevice();
    struct Failing : FakeSource {
        bool ReadDevice(const RegistryIdType*, unsigned short) override { return false; }
    } f;
    // Copies just the scripted data into the base part of f; f stays a Failing, so its ReadDevice
    // override remains in force.
    static_cast<FakeSource&>(f) = s;
    const std::vector<std::string> lines = Lines(diag::BuildFaultReport(f));
    EXPECT_TRUE(Has(lines, ",,Drive Serial Number,read failed"));
    EXPECT_TRUE(Has(lines, ",,Power Up Count,read failed"));
    EXPECT_TRUE(Has(lines, ",,Name,'=HYPERLINK(\"\"x\"\")") || Has(lines, ",,Name,\"'=HYPERLINK(\"\"x\"\")\""))
        << "project values are not device reads";
    // With the validity flag itself unreadable the whole row goes, unlike a failed time, which
    // costs only its own cell.
    for (const std::string& l : lines) EXPECT_NE(l.rfind(",0,", 0), 0u) << "unverified entries are left out: " << l;
}

// For entries marked "TripXCode" the number in item 0x2230 is turned into a trip text, so 3
// becomes "OI.AC (3)" and the unnamed 231 becomes "(231)". An entry with another string, such as
// "Slot error", prints that string as it is.
TEST(LogReport, ErrorReportTripNames) {
    FakeSource s;
    s.type = 7;
    s.drags[{0x5067, 0x8AFF, 0}] = "TripXCode";
    s.Set(0x5067, 0x8AFF, 0x2230, 0, ATTR_korValue, "3");
    s.Set(0x5067, 0x8AFF, 0x222F, 0, ATTR_korValue, "4.05");
    s.drags[{0x5067, 0x8AFF, 1}] = "TripXCode";
    s.Set(0x5067, 0x8AFF, 0x2230, 1, ATTR_korValue, "231");
    s.Set(0x5067, 0x8AFF, 0x222F, 1, ATTR_korValue, "4.06");
    s.drags[{0x5068, 0x8BFF, 2}] = "Slot error";
    s.Set(0x5068, 0x8BFF, 0x20A2, 2, ATTR_korValue, "9");
    s.Set(0x5064, 0x2234, 0, 0, ATTR_Title, "Slot Module Type");
    s.Set(0x5064, 0x2234, 0, 0, ATTR_cvxValue, "SM-I/O Plus");
    const std::vector<std::string> lines = Lines(diag::BuildErrorReport(s));
    EXPECT_EQ(lines[0], "Error Report for Coldmere Drive");
    EXPECT_TRUE(Has(lines, "Slot Types:"));
    EXPECT_TRUE(Has(lines, ",,Slot Module Type,SM-I/O Plus"));
    EXPECT_TRUE(Has(lines, ",0,OI.AC (3),'4.05"));
    EXPECT_TRUE(Has(lines, ",1,(231),'4.06"));
    EXPECT_TRUE(Has(lines, ",2,Slot error,'9"));

    FakeSource other;
    // Nothing is scripted for this source, yet the trip log's heading must still appear.
    other.type = 1;  // the identity sections belong to the option module only
    const std::vector<std::string> few = Lines(diag::BuildErrorReport(other));
    EXPECT_FALSE(Has(few, "Drive:"));
    EXPECT_TRUE(Has(few, "Drive Trip Log:"));
}

class SaveReportTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's folder.
        dir_ = testing::TempDir() + "diag_report_" + std::to_string(::getpid());
        ::mkdir(dir_.c_str(), 0700);
        path_ = dir_ + "/faults.csv";
        // A file left by an earlier run would bring up the overwrite question in tests that do not
        // expect it.
        std::remove(path_.c_str());
    }
    void TearDown() override {
        // The answerer outlives the fixture, so it is cleared to keep the next test from
        // inheriting this path.
        diag::SetReportPathAnswerer({});
        // The file has to go first, since rmdir removes only an empty folder.
        std::remove(path_.c_str());
        ::chmod(dir_.c_str(), 0700);
        ::rmdir(dir_.c_str());
    }
    // Binary mode keeps CR LF as written. A file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir_, path_;
};

TEST_F(SaveReportTest, CancelWritesNothingAndSucceeds) {
    // An empty path stands for a cancelled file dialog. SaveReport takes a builder, not a finished
    // text, so on cancel no report is built at all.
    diag::SetReportPathAnswerer([] { return std::string(); });
    bool built = false;
    EXPECT_EQ(diag::SaveReport([&] { built = true; return std::string("x\r\n"); }), 1);
    EXPECT_FALSE(built);
}

TEST_F(SaveReportTest, OverwriteIsAskedAndReadBackAsCsv) {
    // The temporary stream closes at the end of this statement, so the old file is complete on
    // disk before SaveReport looks for it.
    std::ofstream(path_) << "old";
    const std::string p = path_;
    diag::SetReportPathAnswerer([p] { return p; });
    FakeSource s = FaultDevice();
    {
        plat::ScopedMessageBoxAnswer no(IDNO);
        // Declining to overwrite counts as success, like cancel: the result is 1 and the old
        // content stays.
        EXPECT_EQ(diag::SaveReport([&] { return diag::BuildFaultReport(s); }), 1);
        ASSERT_EQ(no.Shown().size(), 1u);
        EXPECT_NE(no.Shown()[0].text.find("already exists"), std::string::npos);
        EXPECT_EQ(Read(path_), "old");
    }
    plat::ScopedMessageBoxAnswer yes(IDYES);
    EXPECT_EQ(diag::SaveReport([&] { return diag::BuildFaultReport(s); }), 1);
    // Equality with a fresh build also shows that nothing of "old" is left in the file.
    EXPECT_EQ(Read(path_), diag::BuildFaultReport(s));

    const std::string script = dir_ + "/read.py";
    // newline='' hands the line ends to the csv module untouched, as it needs to parse quoted line
    // breaks itself.
    std::ofstream(script) << R"(import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='')))
for r in rows:
    if r[:2] == ['', '2']: print('entry2', r)
    if len(r) > 1 and r[0] == 'RegistryType:': print('type', r[2])
)";
    // Python's error output is merged into the pipe, so a failed script explains itself in the
    // message of the checks below.
    FILE* pipe = ::popen(("python3 " + script + " " + path_ + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    ::pclose(pipe);
    // The script lies in the test's folder and would keep TearDown's rmdir from removing it.
    std::remove(script.c_str());
    // After parsing, the quotes are gone and "Under, Voltage" is one field, while the apostrophes
    // remain as part of the values.
    EXPECT_NE(out.find("entry2 ['', '2', 'Under, Voltage', \"'\", \"'3\", \"'12.30\"]"), std::string::npos) << out;
    EXPECT_NE(out.find("type Kor-3, \"module\""), std::string::npos) << out;
}

TEST_F(SaveReportTest, WriteFailureIsReported) {
    // The folder "missing" is never created, so opening the file fails; only this case returns 0,
    // with one message naming the path.
    const std::string p = dir_ + "/missing/faults.csv";
    diag::SetReportPathAnswerer([p] { return p; });
    plat::ScopedMessageBoxAnswer ok;
    EXPECT_EQ(diag::SaveReport([] { return std::string("x\r\n"); }), 0);
    ASSERT_EQ(ok.Shown().size(), 1u);
    EXPECT_EQ(ok.Shown()[0].text, "Unable to open file - " + p);
}

}  // namespace
