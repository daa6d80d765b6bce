/*
 * Checks the per-user settings from the raw registry calls up through TqlWinRegistry and the
 * profile functions, which meet in one store file. Tests usually write through one layer and read
 * back through another, so a value wrongly converted on both ways cannot hide. The fixture sets
 * the application and registry key names that the relative paths hang from. The last test compares
 * the whole file byte by byte and counts how often it is replaced.
 */
#include "TempHome.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/atomicfile.h"
#include "platform/settings.h"
#include "tests/platform/ReplacementWatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <filesystem>

namespace {

// The test framework builds a new fixture for each test, so the home member is made afresh every
// time, before SetUp gives the names that form the settings path.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetApplicationName("CaldrisTest");
        plat::SetRegistryKey("Coldmere");
    }
    TempHome home;
};

// Reads through the raw calls, past TqlWinRegistry, to show what is really stored. A missing key,
// a missing value and a value of another type or longer than four bytes all give 0xFFFFFFFF, so a
// stored 0xFFFFFFFF cannot be told from a failure.
DWORD ReadDwordAt(const char* path, const char* name) {
    HKEY key = nullptr;
    DWORD v = 0xDEAD, type = 0, size = 4;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xFFFFFFFF;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_DWORD ? v : 0xFFFFFFFF;
}

// The full path of the section that TqlWinRegistry calls just "UserLevel"; it must agree with the
// names set in SetUp.
const char kUserLevel[] = "SOFTWARE\\Coldmere\\CaldrisTest\\UserLevel";

TEST_F(Settings, StoreKeysAndValues) {
    HKEY key = nullptr;
    // Opening must not create the key; only RegCreateKey below does, and it makes the missing
    // parent as well.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\A\\B", &key), ERROR_SUCCESS);
    DWORD d = 7;
    EXPECT_EQ(RegSetValueEx(key, "Num", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4), ERROR_SUCCESS);
    const char text[] = "with \"quotes\" and \\ back";
    // The size includes the closing zero, so the same count is expected back from the query below.
    EXPECT_EQ(RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    RegCloseKey(key);
    // Names compare without regard to case; the file survives a reload.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\a\\b", 0, KEY_READ, &key), ERROR_SUCCESS);
    char buf[64] = {};
    DWORD size = 4, type = 0;
    // Four bytes are too few for the text. The call says so and puts the needed size into the
    // variable, which has to be set to the full buffer again before the next try.
    EXPECT_EQ(RegQueryValueEx(key, "TEXT", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(key, "text", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, text);
    // The key exists and the value was written before; the write is refused because this handle
    // was opened with KEY_READ only.
    EXPECT_EQ(RegSetValueEx(key, "Num", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(ReadDwordAt("Software\\A\\B", "num"), 7u);
}

TEST_F(Settings, WritesReportFailure) {
    // A store file that cannot be replaced (a folder in its place): every
    // write says that it failed, and nothing else is touched.
    std::string store = plat::SettingsFilePath();
    // The folder is given a child so that it is not empty: it can then be neither removed as a
    // plain entry nor replaced by a file.
    std::filesystem::create_directories(store + "/blocked");
    TqlWinRegistry reg;
    EXPECT_FALSE(reg.QuickWrite("UserLevel", "ProgLevel", 3u));
    EXPECT_FALSE(reg.SetUserLevel("ProgLevel", USER_LEVEL_SYSTEM));
    EXPECT_FALSE(reg.ResetZentarDefaults());
    EXPECT_FALSE(plat::WriteProfileInt("UserLevel", "X", 1));
    HKEY key = nullptr;
    EXPECT_NE(RegCreateKey(HKEY_CURRENT_USER, "Software\\X", &key), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(store + "/blocked"));
}

TEST_F(Settings, OpenReadOnlyCreatesNothingWriteCreatesAll) {
    TqlWinRegistry reg;
    // TRUE asks for reading only, so a missing path fails. The check below looks at the topmost
    // key to show that not even a part of the path was made.
    EXPECT_FALSE(reg.Open("Deep\\Path", TRUE));
    EXPECT_FALSE(reg.Write("x", 1));  // nothing open
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Coldmere", 0, KEY_READ, &key), ERROR_SUCCESS);
    // A null path is refused even when opening for writing, where a missing key would be created.
    EXPECT_FALSE(reg.Open(nullptr, FALSE));
    ASSERT_TRUE(reg.Open("Deep\\Path", FALSE));
    EXPECT_TRUE(reg.Write("x", 1));
    reg.Close();
    // Only Deep\Path was asked for; finding Deep on its own shows that the levels between were
    // made as keys too.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Coldmere\\CaldrisTest\\Deep", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    TqlWinRegistry reader("Deep\\Path");
    int x = 0;
    EXPECT_TRUE(reader.Read("x", x));
    EXPECT_EQ(x, 1);
    TqlWinRegistry copy(reader);  // a copy has its own handle
    EXPECT_TRUE(copy.Read("x", x));
}

TEST_F(Settings, TypedValues) {
    TqlWinRegistry reg;
    ASSERT_TRUE(reg.Open("Typed", FALSE));
    // Short integers are stored as 32-bit values: -2 becomes 0xFFFFFFFE with its sign carried up,
    // while the unsigned 0xFFFF stays 0x0000FFFF.
    EXPECT_TRUE(reg.Write("s", static_cast<short>(-2)));
    EXPECT_TRUE(reg.Write("us", static_cast<unsigned short>(0xFFFF)));
    EXPECT_TRUE(reg.Write("d", 2.5));
    EXPECT_TRUE(reg.Write("t", "text"));
    EXPECT_TRUE(reg.Write("i", -5));
    reg.Close();
    EXPECT_EQ(ReadDwordAt("SOFTWARE\\Coldmere\\CaldrisTest\\Typed", "s"), 0xFFFFFFFEu);  // sign-extended
    EXPECT_EQ(ReadDwordAt("SOFTWARE\\Coldmere\\CaldrisTest\\Typed", "us"), 0xFFFFu);
    short s = 0;
    unsigned char c = 0;
    double d = 0;
    std::string t;
    EXPECT_TRUE(reg.QuickRead("Typed", "s", s));
    // The stored 0xFFFF does not fit an unsigned char, so only its low byte 0xFF arrives and the
    // read still succeeds.
    EXPECT_TRUE(reg.QuickRead("Typed", "us", c));
    EXPECT_TRUE(reg.QuickRead("Typed", "d", d));
    EXPECT_TRUE(reg.QuickRead("Typed", "t", t));
    EXPECT_EQ(s, -2);
    EXPECT_EQ(c, 0xFF);
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_EQ(t, "text");
    // A stored 32-bit value read at every width: cut, or widened with its sign.
    long l = 0;
    unsigned long ul = 0;
    int i = 0;
    unsigned short us = 0;
    // -5 is stored as 0xFFFFFFFB. A long must come out as -5 even where it has 64 bits, an
    // unsigned long must get no sign bits above the 32, and an unsigned short keeps the low half,
    // 0xFFFB.
    EXPECT_TRUE(reg.QuickRead("Typed", "i", l));
    EXPECT_TRUE(reg.QuickRead("Typed", "i", ul));
    EXPECT_TRUE(reg.QuickRead("Typed", "i", i));
    EXPECT_TRUE(reg.QuickRead("Typed", "i", us));
    EXPECT_EQ(l, -5);
    EXPECT_EQ(ul, 0xFFFFFFFBul);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(us, 0xFFFBu);
    int missing = 42;
    // A failed read leaves the variable alone, so a caller can put its default there first.
    EXPECT_FALSE(reg.QuickRead("Typed", "none", missing));
    EXPECT_EQ(missing, 42);
    EXPECT_FALSE(reg.QuickRead("NoKey", "s", missing));
}

TEST_F(Settings, ConcurrentWritersLoseNothing) {
    // Each write rewrites the whole store; writers in parallel must not
    // drop each other's values.
    auto writer = [](int base) {
        // Each thread has its own object, so nothing in the object itself can keep the writers
        // apart; that has to happen at the store they share.
        TqlWinRegistry reg;
        for (int i = 0; i < 15; ++i)
            EXPECT_TRUE(reg.QuickWrite("Many", ("v" + std::to_string(base + i)).c_str(), static_cast<unsigned>(base + i)));
    };
    std::thread a(writer, 0), b(writer, 100), c(writer, 200);
    a.join();
    b.join();
    c.join();
    TqlWinRegistry reg;
    // The bases lie 100 apart and each writer uses 15 names, so no name is written twice and 45
    // values must be found.
    for (int base : {0, 100, 200})
        for (int i = 0; i < 15; ++i) {
            unsigned v = 0;
            EXPECT_TRUE(reg.QuickRead("Many", ("v" + std::to_string(base + i)).c_str(), v));
            EXPECT_EQ(v, static_cast<unsigned>(base + i));
        }
}

TEST_F(Settings, QuickWriteOfIntStoresZeroOrOne) {
    TqlWinRegistry reg;
    // The literal's type picks the overload: the int 5 is treated as a switch and stored as 1,
    // while 5u on the next line is stored unchanged.
    EXPECT_TRUE(reg.QuickWrite("UserLevel", "EnAutoIndent", 5));
    EXPECT_TRUE(reg.QuickWrite("UserLevel", "Raw", 5u));
    EXPECT_EQ(ReadDwordAt(kUserLevel, "EnAutoIndent"), 1u);
    EXPECT_EQ(ReadDwordAt(kUserLevel, "Raw"), 5u);
}

// Levels are stored as small codes, not as their own numbers: 8, 12, 14, 15 and 0 become 0, 1, 2,
// 3 and 4. A level that is none of these, such as 9, falls back to code 0, except under MaxLevel,
// where it becomes 2. That name is matched without regard to case.
TEST_F(Settings, UserLevelCodes) {
    TqlWinRegistry reg;
    struct Case {
        const char* name;
        int level;
        DWORD code;
        EnumUserLevel readBack;
    } cases[] = {
        {"ProgLevel", 8, 0, USER_LEVEL_EASY},      {"ProgLevel", 12, 1, USER_LEVEL_DETAILED},
        {"ProgLevel", 14, 2, USER_LEVEL_TOO_MUCH}, {"ProgLevel", 15, 3, USER_LEVEL_SYSTEM},
        {"ProgLevel", 0, 4, USER_LEVEL_NONE},      {"ProgLevel", 9, 0, USER_LEVEL_EASY},
        {"MaxLevel", 9, 2, USER_LEVEL_TOO_MUCH},   {"maxlevel", 9, 2, USER_LEVEL_TOO_MUCH},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(reg.SetUserLevel(c.name, static_cast<EnumUserLevel>(c.level)));
        EXPECT_EQ(ReadDwordAt(kUserLevel, c.name), c.code) << c.name << " " << c.level;
        EXPECT_EQ(reg.GetUserLevel(c.name), c.readBack);
    }
    // Code 7 is outside 0 to 4. It reads as the same level as a value that was never set.
    EXPECT_TRUE(reg.QuickWrite("UserLevel", "WatchLevel", 7u));
    EXPECT_EQ(reg.GetUserLevel("WatchLevel"), USER_LEVEL_TOO_MUCH);
    EXPECT_EQ(reg.GetUserLevel("NeverSet"), USER_LEVEL_TOO_MUCH);
}

// The level applied is the stored one, never above the user's maximum.
TEST_F(Settings, TheAppliedLevelStopsAtTheMaximum) {
    TqlWinRegistry reg;
    // The limit must compare levels, not stored codes: NONE has code 4, the highest, yet as a
    // maximum it brings TOO_MUCH, code 2, down to NONE. Comparing the codes would let TOO_MUCH
    // through.
    struct Case {
        EnumUserLevel stored, max, applied;
    } cases[] = {
        {USER_LEVEL_SYSTEM, USER_LEVEL_SYSTEM, USER_LEVEL_SYSTEM},
        {USER_LEVEL_SYSTEM, USER_LEVEL_DETAILED, USER_LEVEL_DETAILED},
        {USER_LEVEL_EASY, USER_LEVEL_TOO_MUCH, USER_LEVEL_EASY},
        {USER_LEVEL_TOO_MUCH, USER_LEVEL_NONE, USER_LEVEL_NONE},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(reg.SetUserLevel("ProgLevel", c.stored));
        ASSERT_TRUE(reg.SetUserLevel("MaxLevel", c.max));
        EXPECT_EQ(reg.GetAppliedUserLevel("ProgLevel"), c.applied) << c.stored << " " << c.max;
        EXPECT_EQ(reg.GetUserLevel("ProgLevel"), c.stored) << "the stored level stays";
    }
}

TEST_F(Settings, DefaultsOnAFreshUser) {
    TqlWinRegistry reg;
    // Nothing is stored yet, so every value checked below is a default that this call has written.
    ASSERT_TRUE(reg.CallSetZentarDefaultsWithCurrentRegistryValues());
    for (const char* level : {"MaxLevel", "ProgLevel", "AssignmentLevel", "ModbusLevel", "DeviceNetLevel", "WatchLevel"})
        EXPECT_EQ(ReadDwordAt(kUserLevel, level), 2u) << level;
    for (const char* on : {"EnFloatingEditBoxes", "EnInstanceSelectionBoxes", "EnAutoIndent", "EnAutoComment"})
        EXPECT_EQ(ReadDwordAt(kUserLevel, on), 1u) << on;
    for (const char* off : {"EnQuestioning", "EnShowProgramFunctionsDragTree", "EnPrgTextFiles", "EnQualTestFiles"})
        EXPECT_EQ(ReadDwordAt(kUserLevel, off), 0u) << off;

    // Present values are kept.
    EXPECT_TRUE(reg.QuickWrite("UserLevel", "EnAutoIndent", 0));
    EXPECT_TRUE(reg.SetUserLevel("ProgLevel", USER_LEVEL_SYSTEM));
    ASSERT_TRUE(reg.CallSetZentarDefaultsWithCurrentRegistryValues());
    EXPECT_EQ(ReadDwordAt(kUserLevel, "EnAutoIndent"), 0u);
    EXPECT_EQ(ReadDwordAt(kUserLevel, "ProgLevel"), 3u);

    // The reset overwrites what the user had, and its levels are not those of a fresh user: only
    // MaxLevel is 2, and the other five go to 0 instead of 2.
    ASSERT_TRUE(reg.ResetZentarDefaults());
    EXPECT_EQ(ReadDwordAt(kUserLevel, "MaxLevel"), 2u);
    for (const char* level : {"ProgLevel", "AssignmentLevel", "ModbusLevel", "DeviceNetLevel", "WatchLevel"})
        EXPECT_EQ(ReadDwordAt(kUserLevel, level), 0u) << level;
    EXPECT_EQ(ReadDwordAt(kUserLevel, "EnAutoIndent"), 1u);
}

TEST_F(Settings, SyntaxColouringDefaults) {
    TqlWinRegistry reg;
    ASSERT_TRUE(reg.CallSetSyntaxColoringWithCurrentRegistryValues());
    const char* s = TqlWinRegistry::kEditorSection;
    struct Text {
        const char* name;
        const char* value;
    } texts[] = {
        {"Keywords", "ZentarClr.ini"}, {"Extra word chars", "#$"}, {"Comment", "0,128,0"},
        {"Keyword", "0,0,255"},        {"Quote", "0,128,64"},      {"SQuote", "255,0,0"},
        {"Default Text", "0,0,0"},     {"Background", "255,255,255"}, {"Comment Start 1", "'"},
        {"Comment End 1", ""},         {"Comment Start 2", "/*"},  {"Comment End 2", "*/"},
        {"Extra DblkClick chars", "\\#./*?$"}, {"Terminator chars", ">"},
    };
    // The fallback "missing" equals none of the expected texts, so a value that was not written
    // cannot pass; the -1 below does the same for the numbers.
    for (const Text& t : texts) EXPECT_EQ(plat::GetProfileString(s, t.name, "missing"), t.value) << t.name;
    EXPECT_EQ(plat::GetProfileInt(s, "Chroma", -1), 1u);
    EXPECT_EQ(plat::GetProfileInt(s, "Case", -1), 0u);
    EXPECT_EQ(plat::GetProfileInt(s, "Tab size", -1), 4u);
    EXPECT_EQ(plat::GetProfileInt(s, "Show tabs", -1), 0u);
    // Through the store's own path (the profile and the store meet).
    int tab = 0;
    // The path is spelled out here instead of using kEditorSection, and it finds the 4 that was
    // seen through the profile call.
    EXPECT_TRUE(reg.QuickRead("Editor\\Zentar Files", "Tab size", tab));
    EXPECT_EQ(tab, 4);

    // A user's 8 must survive the call that fills in defaults, and only the reset brings 4 back.
    EXPECT_TRUE(plat::WriteProfileInt(s, "Tab size", 8));
    ASSERT_TRUE(reg.CallSetSyntaxColoringWithCurrentRegistryValues());
    EXPECT_EQ(plat::GetProfileInt(s, "Tab size", -1), 8u);
    ASSERT_TRUE(reg.ResetSyntaxColoringRegistryValues());
    EXPECT_EQ(plat::GetProfileInt(s, "Tab size", -1), 4u);
}

// The start of the settings file: its note and the program's own keys down
// to the editor's.
const std::string kSettingsHead = R"file(; per-user settings

[Software]

[Software\Coldmere]

[Software\Coldmere\CaldrisTest]

[Software\Coldmere\CaldrisTest\Editor]

)file";

// The program's other sections in a user's file: the start leaves them alone.
const std::string kUsersOtherSections = R"file(
[Software\Coldmere\CaldrisTest\Recent File List]
"File1"="/home/u/a.cxp"

[Software\Coldmere\CaldrisTest\Settings]
"ShowCmd"=dword:00000003
)file";

// Another maker's keys, after the program's own.
const std::string kOtherMakers = R"file(
[Software\Other Maker]

[Software\Other Maker\Tool]
"Blob"=hex:01,02,fe
)file";

// The file as the start leaves it: the editor's colouring and the user
// levels each as stored or its default, the values given being those a
// user's file holds (a comment end, the keyword colour, the tab size, the
// auto indent and the program level), with the file's other sections
// where they stand.
std::string WrittenByTheStart(const std::string& commentEnd1, const std::string& keyword,
                              const std::string& tabSize, const std::string& otherSections,
                              const std::string& autoIndent, const std::string& progLevel,
                              const std::string& otherMakers) {
    // The text follows the order in the file: sections and names are sorted without regard to
    // case, so "Show tabs" comes before "SQuote". Numbers have eight hexadecimal digits, and a
    // backslash inside a text is doubled. Each optional block begins with its own blank line, so
    // passing an empty string for it leaves no gap.
    return kSettingsHead + R"file([Software\Coldmere\CaldrisTest\Editor\Zentar Files]
"Background"="255,255,255"
"Case"=dword:00000000
"Chroma"=dword:00000001
"Comment"="0,128,0"
"Comment End 1"=")file" + commentEnd1 + R"file("
"Comment End 2"="*/"
"Comment Start 1"="'"
"Comment Start 2"="/*"
"Default Text"="0,0,0"
"Extra DblkClick chars"="\\#./*?$"
"Extra word chars"="#$"
"Keyword"=")file" + keyword + R"file("
"Keywords"="ZentarClr.ini"
"Quote"="0,128,64"
"Show tabs"=dword:00000000
"SQuote"="255,0,0"
"Tab size"=dword:)file" + tabSize + R"file(
"Terminator chars"=">"
)file" + otherSections + R"file(
[Software\Coldmere\CaldrisTest\UserLevel]
"AssignmentLevel"=dword:00000002
"DeviceNetLevel"=dword:00000002
"EnAutoComment"=dword:00000001
"EnAutoIndent"=dword:)file" + autoIndent + R"file(
"EnFloatingEditBoxes"=dword:00000001
"EnInstanceSelectionBoxes"=dword:00000001
"EnPrgTextFiles"=dword:00000000
"EnQualTestFiles"=dword:00000000
"EnQuestioning"=dword:00000000
"EnShowProgramFunctionsDragTree"=dword:00000000
"MaxLevel"=dword:00000002
"ModbusLevel"=dword:00000002
"ProgLevel"=dword:)file" + progLevel + R"file(
"WatchLevel"=dword:00000002
)file" + otherMakers;
}

// What the program's start writes back (the editor's colouring and the user
// levels, each value as stored or its default), compared with the file the
// start has always left: in a fresh home, and over a file holding values of
// the user's own and others'. Written for each of the two on its own, or for
// both together as the start writes them; a second start changes nothing.
TEST_F(Settings, TheStartLeavesTheFileAsItAlwaysHasInOneReplacement) {
    const std::string kFresh = WrittenByTheStart("", "0,0,255", "00000004", "", "00000001", "00000002", "");
    // "Comment end 1" is spelled with a small e on purpose of the comparison: the value "*)" must
    // be found and kept, while the name comes out as "Comment End 1", the spelling the program
    // writes.
    const std::string kExisting = kSettingsHead + R"file([Software\Coldmere\CaldrisTest\Editor\Zentar Files]
"Comment end 1"="*)"
"Keyword"="1,2,3"
"Tab size"=dword:00000008
)file" + kUsersOtherSections + R"file(
[Software\Coldmere\CaldrisTest\UserLevel]
"EnAutoIndent"=dword:00000000
"ProgLevel"=dword:00000003
)file" + kOtherMakers;
    const std::string kExistingAfter =
        WrittenByTheStart("*)", "1,2,3", "00000008", kUsersOtherSections, "00000000", "00000003", kOtherMakers);
    const std::string path = plat::SettingsFilePath();
    // Binary mode keeps line endings as they are, so the comparison covers every byte.
    auto fileText = [&path]() {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto start = [](bool together) {
        TqlWinRegistry reg;
        if (!together)
            return reg.CallSetSyntaxColoringWithCurrentRegistryValues() &&
                   reg.CallSetZentarDefaultsWithCurrentRegistryValues();
        // The batch must exist before the first of the two calls so that it gathers the writes of
        // both. Commit comes last in the chain and is reached only if both succeeded; it then
        // replaces the file once, where the calls on their own replace it twice.
        plat::SettingsBatch batch;
        return reg.CallSetSyntaxColoringWithCurrentRegistryValues() &&
               reg.CallSetZentarDefaultsWithCurrentRegistryValues() && batch.Commit();
    };
    const struct Case {
        const char* name;
        const std::string* before;  // null: no file
        bool together;
        int replacements;
        const std::string* after;
    } cases[] = {
        {"fresh home, each on its own", nullptr, false, 2, &kFresh},
        {"fresh home, together", nullptr, true, 1, &kFresh},
        {"a file of the user's, each on its own", &kExisting, false, 2, &kExistingAfter},
        {"a file of the user's, together", &kExisting, true, 1, &kExistingAfter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one home, so the file left by the case before has to go. Before the
        // first case there is none, and the failed removal does not matter.
        std::remove(path.c_str());
        // The store's folder is made by its first use, here a read.
        EXPECT_EQ(plat::GetProfileInt("UserLevel", "MaxLevel", 9), 9u);
        if (c.before) {
            ASSERT_TRUE(plat::ReplaceFileContents(path, *c.before, plat::FileAccess::Private));
        }
        // Watching starts after the user's file has been put in place, since that is a replacement
        // too and would be counted.
        ReplacementWatch watch;
        ASSERT_TRUE(watch.Ok());
        ASSERT_TRUE(start(c.together));
        // Count gives the replacements since it was last asked: after 2 or 1 here, the second call
        // below can expect 0.
        EXPECT_EQ(watch.Count(), c.replacements);
        EXPECT_EQ(fileText(), *c.after);
        // The second start finds each value already stored. Equal text alone would not be enough:
        // the file must not be replaced at all.
        ASSERT_TRUE(start(c.together));
        EXPECT_EQ(watch.Count(), 0);
        EXPECT_EQ(fileText(), *c.after);
    }
}

}  // namespace
