// The registry trace log: field formats, the value dump, writing lines from
// two threads, where a log is opened and that secrets never reach it.
#include "registry/TraceLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "corelib/COleException.h"
#include "platform/dumpcontext.h"
#include "platform/folders.h"
#include "platform/gui/msgbox.h"
#include "registry/GuardedValues.h"
#include "tests/corelib/TempHome.h"
#include "tests/registry/RegistryFixture.h"

namespace {

// Reads the whole file in binary, so the expected texts match byte for byte. A file that can't be
// opened gives an empty string, the same as an empty file; where existence matters, the tests ask
// ModeOf instead.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Permission bits of the path itself: lstat does not follow a link, so a link is reported as a
// link. The mask leaves at most 07777 (0xFFF), so 0xFFFF can't be a real mode and tells the tests
// that nothing is there.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

// A home of its own, with no data folder set, so that logs go under it.
class TraceLogHome : public ::testing::Test {
protected:
    // The home member is built before SetUp runs, so its folder already exists here. Objects made
    // in a test body come later still and find both the variable gone and the documents folder in
    // place.
    void SetUp() override {
        unsetenv("XDG_DATA_HOME");
        // An installed system has its shared documents folder; without it the
        // first trace line of the registry's objects asks for a reinstall.
        std::filesystem::create_directories(home.Dir() + "/Documents/Coldmere/Caldris Pro");
    }
    // Spelled out from the home instead of asking TraceLog::UserLogFolder, so a change of the real
    // location makes these tests fail.
    std::string LogFolder() const { return home.Dir() + "/.local/share/caldris/logs"; }
    TempHome home;
};

// A table of calls on an empty log and the exact line each must leave. Blanks count: readers of
// the log rely on the columns, so changing a width means changing the strings here.
TEST(TraceLogFields, EachFieldAndValueKindAsWritten) {
    struct Case {
        const char* what;
        std::function<void(TraceLog&)> write;
        std::string expected;
    };
    // The byte array case captures this by reference and hands over its address, so it must
    // outlive the loop that runs the cases.
    CByteArray bytes{1, 2, 0x80};
    // Tab columns count from 1: Tab(13) after five characters adds seven blanks, so the next
    // character is the 13th. Tab(0) adds three blanks, and a column already passed still gives
    // one. A last argument of 1 ends a field with ". ". AddValue writes the decimal value, then
    // the hex bytes from column 13, high byte first, then the type. VT_INT keeps 16 bits: 0x12345
    // becomes 0x2345, written 9029 and 23 45. A kind it doesn't know adds nothing.
    const Case cases[] = {
        {"tab 13 after 5", [](TraceLog& l) { l.Add("12345"); l.Tab(13); }, "12345       "},
        {"tab 0 after 8", [](TraceLog& l) { l.Add("12345678"); l.Tab(0); }, "12345678   "},
        {"tab 0 after a blank", [](TraceLog& l) { l.Add("abc "); l.Tab(0); }, "abc    "},
        {"tab on an empty line", [](TraceLog& l) { l.Tab(4); }, "   "},
        {"tab behind the column", [](TraceLog& l) { l.Add("123456"); l.Tab(3); }, "123456 "},
        {"bytes", [](TraceLog& l) { const BYTE b[] = {0x80, 0x01, 0xff}; l.AddBytes(b, 3, 1); }, "80 01 ff . "},
        {"numbers", [](TraceLog& l) { l.Add(int32_t{-5}, 1); l.Add(uint32_t{4000000000u}); l.Add(int16_t{-3}); l.Add(uint16_t{65535}); },
         "-5. 4000000000-365535"},
        {"hex", [](TraceLog& l) { l.AddHex(int32_t{0x12345678}); l.AddHex(int16_t{-2}); l.AddHex(BYTE{0x80}, 1); },
         "12 34 56 78 ff fe    80 . "},
        {"VT_I2", [](TraceLog& l) { l.AddValue(TqlVariant(int16_t{-2})); }, "-2          ff fe  VT_I2"},
        {"VT_INT low 16 bits", [](TraceLog& l) { TqlVariant v; v.vt = VT_INT; v.intVal = 0x12345; l.AddValue(v); },
         "9029        23 45  VT_INT"},
        {"VT_BOOL", [](TraceLog& l) { TqlVariant v; v.vt = VT_BOOL; v.boolVal = -1; l.AddValue(v, 1); },
         "1           00 01  VT_BOOL. "},
        {"VT_UI2", [](TraceLog& l) { l.AddValue(TqlVariant(uint16_t{40000})); }, "40000       9c 40  VT_UI2"},
        {"VT_UI4", [](TraceLog& l) { TqlVariant v; v.vt = VT_UI4; v.ulVal = 0x80000000u; l.AddValue(v); },
         "2147483648  80 00 00 00    VT_UI4"},
        {"VT_I4", [](TraceLog& l) { TqlVariant v; v.vt = VT_I4; v.lVal = -1; l.AddValue(v); },
         "-1          ff ff ff ff    VT_I4"},
        {"VT_I1", [](TraceLog& l) { TqlVariant v; v.vt = VT_I1; v.cVal = -1; l.AddValue(v); }, "-1             ff  VT_I1"},
        {"VT_BSTR", [](TraceLog& l) { l.AddValue(TqlVariant(std::string("ab"))); }, "ab          61 62  VT_BSTR (2)"},
        {"byte array", [&](TraceLog& l) { TqlVariant v; v = &bytes; l.AddValue(v); },
         "            01 02 80   VT_TQLBYTEARRAY (3)"},
        {"other kinds", [](TraceLog& l) { l.Add("x"); l.AddValue(TqlVariant(2.5)); }, "x"},
    };
    for (const Case& c : cases) {
        // Fields pile up on the current line, so each case needs a new log. No file is opened,
        // which keeps the text in GetLine.
        TraceLog log;
        c.write(log);
        EXPECT_EQ(log.GetLine(), c.expected) << c.what;
    }
}

// Follows one line from memory to disk: text added before Open is kept and goes out with what is
// added later, once the line ends.
TEST(TraceLogFields, LinesReachTheFileOnlyWhenTheyEnd) {
    TempHome home;
    const std::string path = home.Dir() + "/t.log";
    TraceLog log;
    log.Add("kept");
    EXPECT_FALSE(log.Flush());  // no file: the line stays
    EXPECT_EQ(log.GetLine(), "kept");
    ASSERT_TRUE(log.Open(path.c_str()));
    EXPECT_EQ(ModeOf(path), 0600u);
    log.Add(" one");
    // The file is open, yet the text added so far must still be in memory only.
    EXPECT_EQ(ReadFile(path), "");
    log.EndLine();
    log.Add("half");
    // Separator first ends the pending "half" line, then writes a line of 71 stars, so the stars
    // never follow other text on the same line.
    log.Separator();
    log.Close();
    EXPECT_EQ(ReadFile(path), "kept one\nhalf\n" + std::string(71, '*') + "\n");
    EXPECT_THROW(log.SetFilePath(nullptr), CInvalidArgException);
}

// Add and Flush are separate calls, so one thread may flush what the other added. That is allowed;
// what must hold is that the text of one Add stays in one piece.
TEST(TraceLogFields, TwoThreadsNeverInterleaveAField) {
    TempHome home;
    const std::string path = home.Dir() + "/threads.log";
    TraceLog log;
    ASSERT_TRUE(log.Open(path.c_str()));
    auto writer = [&log](char c) {
        // The newline is part of the added text, so every block ends its own line whichever thread
        // flushes it.
        const std::string block = std::string(60, c) + "\n";
        for (int i = 0; i < 300; ++i) {
            log.Add(block);
            log.Flush();
        }
    };
    std::thread a(writer, 'A'), b(writer, 'B');
    a.join();
    b.join();
    // Closed only after both threads are joined, and before reading, so nothing is still being
    // added or held back when the file is checked.
    log.Close();
    std::istringstream in(ReadFile(path));
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        // Stops the test at a torn or joined line; the next check takes line[0] and needs a line
        // that isn't empty.
        ASSERT_EQ(line.size(), 60u);
        EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos) << line;
    }
    // Two writers of 300 blocks each give 600 lines: none lost, none written twice.
    EXPECT_EQ(lines, 600);
}

TEST_F(TraceLogHome, ABareNameOpensInTheUsersOwnFolder) {
    plat::ScopedMessageBoxAnswer boxes;
    CoRegistry reg;
    IRegistry* ir = reg.GetRegistryInterface();
    ASSERT_EQ(ir->Create(REG_KOR3, static_cast<RevEnum>(28), 0, 0), S_OK);
    // Creating may report motor files this fresh home lacks; tracing shows nothing.
    const size_t created = boxes.Shown().size();
    EXPECT_EQ(ir->SetTracing(0, "Open.log"), S_OK);  // nothing open: nothing happens
    // Turning tracing off with no log open must not even create the log folder.
    EXPECT_EQ(ModeOf(LogFolder()), 0xFFFFu);

    ASSERT_EQ(ir->SetTracing(1, "Open.log"), S_OK);
    EXPECT_TRUE(reg.IsTracing());
    const std::string path = LogFolder() + "/Open.log";
    // Both the log folder and its parent are created for the owner alone, and the log file itself
    // can be read and written by the owner only.
    EXPECT_EQ(ModeOf(LogFolder()), 0700u);
    EXPECT_EQ(ModeOf(home.Dir() + "/.local/share/caldris"), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);
    // No EndLine follows: turning tracing off has to write the pending text and finish its line,
    // as the expected file shows.
    reg.GetTraceLog().Add("unfinished");
    ASSERT_EQ(ir->SetTracing(0, nullptr), S_OK);
    EXPECT_FALSE(reg.IsTracing());
    EXPECT_EQ(ReadFile(path), "Trace Log File: " + path + " \nRegistry Type: REG_KOR3, Registry interface Rev: 28\nunfinished\n");
    EXPECT_EQ(boxes.Shown().size(), created);
}

// Covers three states of the log folder in turn, each built on the one before: open to everyone,
// holding a link under the log's name, and being a link itself. The order of the steps matters, as
// the box count runs on from one to the next.
TEST_F(TraceLogHome, AFolderOrFileOthersCouldPlantIsRefused) {
    plat::ScopedMessageBoxAnswer boxes;
    CoRegistry reg;
    IRegistry* ir = reg.GetRegistryInterface();
    // A log folder left open to everyone is closed to others first.
    ASSERT_TRUE(plat::CreateFolders(LogFolder()));
    // Set with chmod after creation, since the process umask could take bits away from a mode
    // given at creation.
    ASSERT_EQ(::chmod(LogFolder().c_str(), 0777), 0);
    ASSERT_EQ(ir->SetTracing(1, "Save.log"), S_OK);
    EXPECT_TRUE(reg.IsTracing());
    EXPECT_EQ(ModeOf(LogFolder()), 0700u);
    // Opening again closes the first log.
    const std::string victim = home.Dir() + "/victim";
    { std::ofstream(victim) << "precious"; }
    ASSERT_EQ(::symlink(victim.c_str(), (LogFolder() + "/Link.log").c_str()), 0);
    // SetTracing answers S_OK even when the log can't be opened. The failure shows in IsTracing
    // and in the message box, so a caller can't go by the result alone.
    ASSERT_EQ(ir->SetTracing(1, "Link.log"), S_OK);
    EXPECT_FALSE(reg.IsTracing());
    // The count starts from zero here because Create, which may show boxes of its own, is never
    // called on this registry.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Unable to open Trace Log File: " + LogFolder() + "/Link.log");
    // The file behind the link must be neither emptied nor appended to.
    EXPECT_EQ(ReadFile(victim), "precious");
    // The earlier log was closed with its header on disk, although the log opened after it was
    // refused.
    EXPECT_EQ(ReadFile(LogFolder() + "/Save.log").find("Trace Log File: "), 0u);

    // The log folder itself a link to a folder elsewhere: refused.
    ASSERT_EQ(::rename(LogFolder().c_str(), (home.Dir() + "/elsewhere").c_str()), 0);
    // The target is the former log folder, owned by the user and with mode 0700, so only the link
    // can be the reason for the refusal.
    ASSERT_EQ(::symlink((home.Dir() + "/elsewhere").c_str(), LogFolder().c_str()), 0);
    EXPECT_EQ(TraceLog::UserLogFolder(), "");
    ASSERT_EQ(ir->SetTracing(1, "Open.log"), S_OK);
    EXPECT_FALSE(reg.IsTracing());
    EXPECT_EQ(boxes.Shown().size(), 2u);
    // Nothing may be created through the link either; the second message box above is the only
    // trace of the attempt.
    EXPECT_EQ(ModeOf(home.Dir() + "/elsewhere/Open.log"), 0xFFFFu);
}

// Checks the two ways to recognise a guarded parameter, by name and by address, and then that the
// trace log hides a value by its address.
TEST(GuardedValuesTest, NamesAndAddressesOfSecrets) {
    struct Case {
        const char* name;
        bool guarded;
    };
    // A name is compared without regard to case and as a whole: a longer last part, another object
    // in front or a further member behind makes it a different parameter. The object alone is not
    // guarded.
    const Case names[] = {
        {"Setup.ModulePrivilegedKey", true},   {"Ethernet.EthernetHTTP.Password", true},
        {"Ethernet.EthernetHTTP.EnablePassword", true}, {"setup.moduleprivilegedkey", true},
        {"Setup.DriveType", false},            {"Ethernet.EthernetHTTP", false},
        {"Other.XSetup.ModulePrivilegedKey", false}, {"", false},
        // Index brackets say which instance or element, never which parameter.
        {"Setup.ModulePrivilegedKey[0]", true}, {"Setup[1].ModulePrivilegedKey", true},
        {" axis.SETUP[2].moduleprivilegedkey[3] ", true}, {"Ethernet.EthernetHTTP[0].Password", true},
        {"Setup[1].ModulePrivilegedKeyX", false}, {"Setup.ModulePrivilegedKey[0].Other", false},
        // Slips in the writing (doubled dots, blanks, a dot at the end) still name it.
        {"Setup..ModulePrivilegedKey", true}, {"Setup . ModulePrivilegedKey", true},
        {"Setup.ModulePrivilegedKey.", true}, {"Ethernet..EthernetHTTP. .Password", true},
        {"Setup..ModulePrivilegedKeyX", false}, {"XSetup..ModulePrivilegedKey", false},
    };
    for (const Case& c : names) EXPECT_EQ(GuardedValues::IsGuardedName(c.name), c.guarded) << c.name;
    EXPECT_FALSE(GuardedValues::IsGuardedName(nullptr));
    EXPECT_TRUE(GuardedValues::IsGuarded(Addr{0x50A9, 0x2383}));
    EXPECT_TRUE(GuardedValues::IsGuarded(Addr{0x5160, 0x5166, 0x2517}));
    // The parameter's id without its object's id is not enough, as the same id may stand under
    // another object.
    EXPECT_FALSE(GuardedValues::IsGuarded(Addr{0x2383}));
    EXPECT_FALSE(GuardedValues::IsGuarded(Addr{0x50A9, 0x2384}));
    EXPECT_FALSE(GuardedValues::IsGuarded(static_cast<const RegistryIdType*>(nullptr)));
    // Instance ids between the object and the parameter, or after the parameter.
    EXPECT_TRUE(GuardedValues::IsGuarded(Addr{0x50A9, 0x8401, 0x2383}));
    EXPECT_TRUE(GuardedValues::IsGuarded(Addr{0x50A9, 0x2383, 0x8400}));
    EXPECT_TRUE(GuardedValues::IsGuarded(Addr{0x5160, 0x5166, 0x8402, 0x2517}));
    // Skipping instance ids must not make up for a missing object: what remains here is 0x2383
    // alone.
    EXPECT_FALSE(GuardedValues::IsGuarded(Addr{0x8401, 0x2383}));
    EXPECT_FALSE(GuardedValues::IsGuarded(Addr{0x50A9, 0x8401, 0x2384}));

    TraceLog log;
    log.AddValueOf(Addr{0x50A9, 0x2383}, TqlVariant(int16_t{4321}), 1);
    log.AddValueOf(Addr{0x50A9, 0x2384}, TqlVariant(int16_t{7}));
    // The guarded value becomes eight stars with no hex bytes or type, which could give it away.
    // Stars and ". " fill ten columns, so 7 stands in column 11 and its hex bytes start in column
    // 13 as usual.
    EXPECT_EQ(log.GetLine(), "********. 7 00 07  VT_I2");
}

// Sets two guarded and two plain parameters to values easy to find, then searches the dump for
// them. The plain ones prove that values are dumped at all; without them, the missing guarded
// values would prove nothing.
TEST(RegistryDump, BothTreesWithTheirHeadingsAndNoSecret) {
    CoRegistry reg;
    IRegistry* ir = reg.GetRegistryInterface();
    ASSERT_EQ(ir->Create(REG_KOR3, static_cast<RevEnum>(28), 5, 0), S_OK);
    TqlVariant key(static_cast<unsigned short>(31337));
    ASSERT_EQ(ir->SetAttribute("Setup.ModulePrivilegedKey", ATTR_cvxValue, key), S_OK);
    TqlVariant password(std::string("hunter2"));
    ASSERT_EQ(ir->SetAttribute("Ethernet.EthernetHTTP.Password", ATTR_cvxValue, password), S_OK);
    TqlVariant id(static_cast<unsigned short>(17));
    ASSERT_EQ(ir->SetAttribute("Setup.ModbusId", ATTR_cvxValue, id), S_OK);
    TqlVariant name(std::string("AxisSeven"));
    ASSERT_EQ(ir->SetAttribute("Setup.AxisName", ATTR_cvxValue, name), S_OK);

    CDumpContext dc;
    EXPECT_EQ(ir->Dump(dc), S_OK);
    const std::string& text = dc.Text();
    // rfind with position 0 matches only at the very start of the text. Revisions 28 and 5 are the
    // second and third arguments given to Create.
    EXPECT_EQ(text.rfind("Registry Type = REG_KOR3\nModule IRev Type = 28\nQuadrel IRev Type = 5\n\n\n"
                         "The Description Node Tree\n-------------------------\n",
                         0),
              0u);
    // The start of the second tree. Later searches begin from it, so that a match in the
    // description tree doesn't count; the searches for the guarded values cover the whole text.
    const size_t data = text.find("\nThe Data Node Tree\n------------------\n");
    ASSERT_NE(data, std::string::npos);
    EXPECT_NE(text.find("RegNode(m_pDesc=$", data), std::string::npos);
    EXPECT_NE(text.find("AxisSeven", data), std::string::npos);
    EXPECT_EQ(text.find("31337"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_NE(text.find("Value: ********"), std::string::npos);

    // One data node's block: its heading, its description, its attributes
    // one level further in, and the five state lines.
    RegNode* node = reg.GetRegNode("Setup.ModbusId", -1);
    ASSERT_NE(node, nullptr);
    CDumpContext one;
    one.SetDepth(1);
    node->Dump(one);
    char heading[200];
    // The pointer, order key and id differ between runs or registries, so the expected heading is
    // built from the node itself.
    std::snprintf(heading, sizeof heading, "   %4.4d. RegNode(m_pDesc=$%p)\n         Assocated DescNode (Id=0x%.4X, Name=",
                  node->GetOrderKey(), static_cast<void*>(node->GetDesc()), node->GetId());
    EXPECT_EQ(one.Text().rfind(heading, 0), 0u) << one.Text();
    EXPECT_NE(one.Text().find(")\n\n                  AttrId: 0x"), std::string::npos) << one.Text();
    EXPECT_NE(one.Text().find("Value: 17\n"), std::string::npos);
    // These lines pin the state of a node that was set locally and never polled: no command
    // pending, no error, no polls counted.
    EXPECT_NE(one.Text().find("         m_eCmdPending: {[0x0]}\n         m_eErrorCode(EnumErrorCode): 0\n"
                              "         m_iPollCount: 0\n         m_bBlockPoll(directWrites): 0\n"
                              "         m_bBadPoll: 0.\n\n"),
              std::string::npos)
        << one.Text();
}

// A full path is used as given, not placed in the user's log folder, so the file is read back from
// the same path.
TEST(RegistryTraceLogUse, NewObjectsAreNamedInTheLogWhileItIsOn) {
    TempHome home;
    plat::ScopedMessageBoxAnswer boxes;
    const std::string path = home.Dir() + "/calcs.log";
    CoRegistry reg;
    ASSERT_EQ(reg.GetRegistryInterface()->SetTracing(1, path.c_str()), S_OK);
    EXPECT_EQ(reg._InvokeNewCalcObjects(), S_OK);
    reg.GetRegistryInterface()->SetTracing(0, nullptr);
    // Create was never called on this registry, so the header has no registry type line, unlike
    // the log of a created one.
    EXPECT_EQ(ReadFile(path), "Trace Log File: " + path + " \n\n===Invoke Calculation and Unit Objects===\"\n");
    std::string text = "x";
    // Appends a blank and the number as four lower-case hex digits: 0xAB becomes " 00ab".
    CoRegistry::_DebugAddto(text, 0xAB);
    EXPECT_EQ(text, "x 00ab");
}

}  // namespace

// Every framing that carries a guarded write to a dump: whole in one frame,
// with instance ids in its address (as many as an address holds, and more),
// split across two frames at every byte, and one byte a frame; the value is
// never shown, other writes are shown whole.
TEST(GuardedValuesTest, FramingsOfAGuardedWrite) {
    using Bytes = std::vector<uint8_t>;
    // Each datagram holds an address of two-byte ids, high byte first, and ends in the bytes 5A 3C
    // 12 34, which the checks look for. Only the datagram differs from case to case; the framing
    // is added in the loop.
    struct Case {
        const char* what;
        Bytes datagram;
        bool guarded;
    };
    const Case cases[] = {
        {"the key", {0x50, 0xA9, 0x23, 0x83, 0x00, 0x05, 0x5A, 0x3C, 0x12, 0x34}, true},
        {"the key of an instance", {0x50, 0xA9, 0x84, 0x01, 0x23, 0x83, 0x00, 0x05, 0x5A, 0x3C, 0x12, 0x34}, true},
        {"an element of the key", {0x50, 0xA9, 0x23, 0x83, 0x84, 0x00, 0x00, 0x05, 0x5A, 0x3C, 0x12, 0x34}, true},
        {"the key of an instance of an instance",
         {0x50, 0xA9, 0x84, 0x01, 0x84, 0x02, 0x23, 0x83, 0x00, 0x05, 0x5A, 0x3C, 0x12, 0x34},
         true},
        {"an element of the key of an instance",
         {0x50, 0xA9, 0x84, 0x01, 0x23, 0x83, 0x84, 0x00, 0x00, 0x05, 0x5A, 0x3C, 0x12, 0x34},
         true},
        {"the key behind six instance ids",
         {0x50, 0xA9, 0x84, 0x01, 0x84, 0x02, 0x84, 0x03, 0x84, 0x04, 0x84, 0x05, 0x84, 0x06, 0x23, 0x83, 0x00, 0x05,
          0x5A, 0x3C, 0x12, 0x34},
         true},
        {"the HTTP password", {0x51, 0x60, 0x51, 0x66, 0x25, 0x17, 0x00, 0x05, 0x5A, 0x3C, 0x12, 0x34}, true},
        {"a read of the key", {0x50, 0xA9, 0x23, 0x83, 0x00, 0x04, 0x5A, 0x3C, 0x12, 0x34}, false},
        {"another parameter", {0x50, 0xA9, 0x23, 0x84, 0x00, 0x05, 0x5A, 0x3C, 0x12, 0x34}, false},
    };
    // Relies on the dump's format of lower-case hex pairs with one blank between them; with
    // another format nothing would be found and the guarded cases would pass without testing
    // anything.
    const auto shows = [](const std::string& text) { return text.find("5a 3c") != std::string::npos; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, behind a frame's own bytes.
        Bytes frame = {0x01, 0x10, 0x00, 0x20};
        frame.insert(frame.end(), c.datagram.begin(), c.datagram.end());
        // A datagram whole in one frame is recognised by HexBytes alone, with no scanner.
        EXPECT_EQ(shows(GuardedParameters::HexBytes(frame.data(), frame.size())), !c.guarded);
        // Split across two frames at every byte.
        for (size_t cut = 1; cut < c.datagram.size(); ++cut) {
            SCOPED_TRACE(cut);
            // The scanner carries what it has seen from frame to frame, so every cut starts with a
            // new one. With the key cut after seven bytes, the second frame is only 3C 12 34;
            // nothing in it names the parameter, so hiding it depends on what the scanner
            // remembers.
            GuardedParameters::FrameScanner scanner;
            std::string shown;
            for (const Bytes& part : {Bytes(c.datagram.begin(), c.datagram.begin() + cut),
                                      Bytes(c.datagram.begin() + cut, c.datagram.end())}) {
                // Scan returns the index of the first byte of this frame to hide. It may lie past
                // the end, hence the min: the bytes before it are dumped and the rest become "xx".
                const size_t from = scanner.Scan(part.data(), part.size());
                shown += GuardedParameters::HexBytes(part.data(), std::min(from, part.size()));
                for (size_t i = std::min(from, part.size()); i < part.size(); ++i) shown += "xx ";
            }
            EXPECT_EQ(shows(shown) || shown.find("12 34") != std::string::npos, !c.guarded) << shown;
        }
        // One byte a frame, behind frames of other bytes.
        GuardedParameters::FrameScanner scanner;
        // Nine bytes, so the datagram starts at an odd offset and the scanner can't count on ids
        // being aligned. They include 23 83 without the object's id in front, which must not start
        // the hiding.
        Bytes line = {0x01, 0x10, 0x00, 0x20, 0x23, 0x83, 0x00, 0x04, 0x11};
        line.insert(line.end(), c.datagram.begin(), c.datagram.end());
        std::string shown;
        bool hiding = false;
        for (uint8_t byte : line) {
            // With one byte a frame, a result of 0 means this byte is to be hidden. Once set,
            // hiding stays on to the end, so the Scan call must come first in the expression for
            // the scanner to see every byte.
            hiding = scanner.Scan(&byte, 1) == 0 || hiding;
            shown += hiding ? "xx " : GuardedParameters::HexBytes(&byte, 1);
        }
        EXPECT_EQ(shows(shown) || shown.find("12 34") != std::string::npos, !c.guarded) << shown;
    }
}

// A batch "Set:" line for a secret that fails is reported without its value,
// whichever name reached the parameter; other lines keep their text.
TEST(GuardedValuesTest, FailingSetLinesNeverShowASecret) {
    CoRegistry reg;
    IRegistry* ir = reg.GetRegistryInterface();
    ASSERT_EQ(ir->Create(REG_KOR3, static_cast<RevEnum>(28), 5, 0), S_OK);
    struct Case {
        const char* line;
        const char* secret;  // never in the errors, or null
        const char* shown;   // in the errors
    };
    // A letter beside the digits makes each value fail to convert, which is what produces an error
    // text. The digits are unique to each line, and the search is for them without the letter, so
    // a value shown only in part is caught too.
    const Case cases[] = {
        {"Setup.ModulePrivilegedKey = x55501", "55501", "Setup.ModulePrivilegedKey = ********"},
        {"setup.moduleprivilegedkey = 55502y", "55502", "= ********"},
        {"Setup.ModulePrivilegedKey[0] = x55503", "55503", "= ********"},
        {"Setup[1].ModulePrivilegedKey = x55504", "55504", "= ********"},
        {"Setup.ModbusId = x55505", nullptr, "Setup.ModbusId = x55505"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string errors;
        // Every line must fail; one that succeeded would leave nothing to check for the hidden
        // value.
        EXPECT_NE(ir->SetVariable(1, c.line, errors), S_OK);
        EXPECT_NE(errors.find(c.shown), std::string::npos) << errors;
        if (c.secret) {
            EXPECT_EQ(errors.find(c.secret), std::string::npos) << errors;
        }
    }
}
