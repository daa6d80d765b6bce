#include "platform/folders.h"
#include "platform/profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/caldx_profile_XXXXXX";
        dir = mkdtemp(tmpl);
        file = dir + "/t.ini";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string Read() {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string Get(const char* section, const char* key, const char* def = "DEF") {
        char buf[256];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
        return buf;
    }
    std::string dir, file;
};

TEST_F(ProfileTest, ReadingMatchesWithoutCaseAndTrims) {
    Write("; comment\r\nstray=1\r\n[General]\r\nPOLL_RATE = 250 \r\nName=two words here\r\nQuoted=\"  padded  \"\r\n"
          "Empty=\r\nnoequals\r\n[ Other ]\r\nPOLL_RATE=9\r\n");
    struct Case { const char* section; const char* key; const char* value; } cases[] = {
        {"general", "poll_rate", "250"}, {"GENERAL", "Name", "two words here"}, {"General", "Quoted", "  padded  "},
        {"General", "Empty", ""},        {"General", "missing", "DEF"},        {"Nowhere", "POLL_RATE", "DEF"},
        {"other", "poll_rate", "9"},     {"General", "noequals", "DEF"},       {"General", "stray", "DEF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileInt("GENERAL", "poll_rate", 500, file.c_str()), 250u);
    EXPECT_EQ(GetPrivateProfileInt("General", "missing", 500, file.c_str()), 500u);
    EXPECT_EQ(GetPrivateProfileInt("General", "Name", 500, file.c_str()), 0u);  // no leading number
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("General", "missing", -3, file.c_str())), -3);
    EXPECT_TRUE(plat::ProfileHasKey("general", "EMPTY", file));
    EXPECT_EQ(plat::ProfileString("General", "nope", "d", file), "d");
}

// The reads pages compute with keep hand-edited values in range, the
// least and the greatest integer and text included.
TEST_F(ProfileTest, ClampedReadsKeepHandEditedValuesInRange) {
    ASSERT_TRUE(WritePrivateProfileString("Cam", "Low", "-2147483648", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Cam", "High", "99999999999", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Cam", "Text", "wide", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Cam", "Fine", "300", file.c_str()));
    EXPECT_EQ(plat::ProfileIntIn("Cam", "Low", 5, 100, 65536, file.c_str()), 100);
    EXPECT_EQ(plat::ProfileIntIn("Cam", "High", 5, 100, 65536, file.c_str()), 65536);
    EXPECT_EQ(plat::ProfileIntIn("Cam", "Text", 5, 100, 65536, file.c_str()), 100);
    EXPECT_EQ(plat::ProfileIntIn("Cam", "Fine", 5, 100, 65536, file.c_str()), 300);
    EXPECT_EQ(plat::ProfileIntIn("Cam", "Missing", 500, 0, 9, file.c_str()), 9);
}

TEST_F(ProfileTest, MissingFileGivesDefaultsAndCutsToTheBuffer) {
    std::filesystem::remove(file);
    EXPECT_EQ(Get("A", "b", "  default  "), "default");
    char small[4];
    WritePrivateProfileString("A", "long", "abcdefgh", file.c_str());
    EXPECT_EQ(GetPrivateProfileString("A", "long", "", small, sizeof small, file.c_str()), 3u);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(GetPrivateProfileString("A", "long", "", small, 0, file.c_str()), 0u);
}

TEST_F(ProfileTest, WritingCreatesFileAndSectionAndKeepsTheRest) {
    std::filesystem::remove(file);
    ASSERT_TRUE(WritePrivateProfileString("First", "a", "1", file.c_str()));
    EXPECT_EQ(Read(), "[First]\r\na=1\r\n");
    Write("; keep me\r\n[First]\r\na=1\r\n\r\n[Second]\r\nX = old value\r\n; note\r\n");
    ASSERT_TRUE(WritePrivateProfileString("first", "b", "two words", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("SECOND", "x", "new", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Third", "c", "3", file.c_str()));
    EXPECT_EQ(Read(), "; keep me\r\n[First]\r\na=1\r\nb=two words\r\n\r\n[Second]\r\nX=new\r\n; note\r\n[Third]\r\nc=3\r\n");
    EXPECT_EQ(Get("First", "B"), "two words");
    // A null value removes the key; a null key removes the section.
    ASSERT_TRUE(WritePrivateProfileString("First", "a", nullptr, file.c_str()));
    EXPECT_EQ(Get("First", "a"), "DEF");
    ASSERT_TRUE(WritePrivateProfileString("Second", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(Get("Second", "X"), "DEF");
    EXPECT_EQ(Get("Third", "c"), "3");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (dir + "/no/such/folder/x.ini").c_str()));
}

// A write that changes no line leaves the file itself in place (no copy is
// put where it was, its line ends stay); one that changes a value replaces it.
TEST_F(ProfileTest, AWriteThatChangesNothingLeavesTheFileAsItIs) {
    const std::string text = "[Columns]\nCOLUMN_0=120\n";  // line ends another editor left
    Write(text);
    auto inode = [this] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode();
    ASSERT_NE(before, 0u);
    struct Case {
        const char *section, *key, *value;
    } const unchanged[] = {
        {"Columns", "COLUMN_0", "120"},  // the value it holds
        {"columns", "column_0", "120"},  // names in another case
        {"Columns", "Other", nullptr},   // removing a key it lacks
        {"None", nullptr, nullptr},      // removing a section it lacks
    };
    for (const Case& c : unchanged) {
        SCOPED_TRACE(std::string(c.section) + "/" + (c.key ? c.key : "-"));
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file.c_str()));
        EXPECT_EQ(Read(), text);
        EXPECT_EQ(inode(), before);
    }
    ASSERT_TRUE(WritePrivateProfileString("Columns", "COLUMN_0", "90", file.c_str()));
    EXPECT_EQ(Read(), "[Columns]\r\nCOLUMN_0=90\r\n");
}

// Several keys written at once give the file that one write per key gives,
// through one replace of the file, and none when no line changes.
TEST_F(ProfileTest, SeveralKeysWrittenAtOnceGiveWhatOneWriteEachGives) {
    auto inode = [this] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const std::vector<std::pair<std::string, std::string>> keys{
        {"WindowPositionULX", "-1200"}, {"windowpositionuly", "40"}, {"WindowPositionLRX", "800"}, {"Show", "3"}};
    struct Case {
        const char* what;
        const char* text;  // null: no file
    } const cases[] = {
        {"no file", nullptr},
        {"a file without the section", "; kept\r\n[General]\r\nView Mode=1\r\n"},
        {"the section with some keys, another case and a blank line",
         "[APPLICATION]\r\nMode=1\r\nWINDOWPOSITIONULY=7\r\n\r\n[General]\r\nAuto Save=0\r\n"},
        {"a key twice", "[Application]\r\nShow=1\r\nShow=2\r\nWindowPositionLRX=5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        if (c.text) Write(c.text);
        for (const auto& [key, value] : keys)
            ASSERT_TRUE(WritePrivateProfileString("Application", key.c_str(), value.c_str(), file.c_str()));
        const std::string oneByOne = Read();
        std::filesystem::remove(file);
        if (c.text) Write(c.text);
        const ino_t before = inode();
        ASSERT_TRUE(plat::WriteProfileStrings("Application", keys, file.c_str()));
        EXPECT_EQ(Read(), oneByOne);
        EXPECT_NE(inode(), before) << "the file was not replaced";
        // Written again, the same values change no line: the file stays.
        const ino_t written = inode();
        ASSERT_TRUE(plat::WriteProfileStrings("application", keys, file.c_str()));
        EXPECT_EQ(inode(), written);
        EXPECT_EQ(Read(), oneByOne);
    }
    EXPECT_FALSE(plat::WriteProfileStrings(nullptr, keys, file.c_str()));
}

// Keys of several sections written at once give what one write each gives,
// in every shape a file may have: sections headed once, twice or not at
// all, empty ones, keys present, twice or missing, blank lines, text before
// the first section, the same key written twice.
TEST_F(ProfileTest, KeysOfSeveralSectionsWrittenAtOnceGiveWhatOneWriteEachGives) {
    const std::vector<std::array<std::string, 3>> entries{
        {"Motor0", "Valid", "0"}, {"motor2", "valid", "0"}, {"Motor1", "Name", "x"},  {"New", "a", "1"},
        {"Twice", "k", "2"},      {"MOTOR0", "Extra", "e"}, {"New", "b", "2"},        {"Motor1", "NAME", "y"},
        {"Empty", "k", "3"},      {"Last", "k", "4"},
    };
    struct Case {
        const char* what;
        const char* text;  // null: no file
    } const cases[] = {
        {"no file", nullptr},
        {"sections once each", "; head\r\n[Motor0]\r\nname=a\r\n\r\n[Motor1]\r\nName=b\r\n[motor2]\r\nVALID=1\r\n"},
        {"a section twice, a key twice, an empty one",
         "x=1\r\n[Twice]\r\nk=1\r\n\r\n[Motor0]\r\nValid=1\r\nvalid=5\r\n[twice]\r\nother=1\r\n\r\n[Empty]\r\n"
         "[Last]\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        if (c.text) Write(c.text);
        for (const auto& [section, key, value] : entries)
            ASSERT_TRUE(WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
        const std::string oneByOne = Read();
        std::filesystem::remove(file);
        if (c.text) Write(c.text);
        ASSERT_TRUE(plat::WriteProfileEntries(entries, file.c_str()));
        EXPECT_EQ(Read(), oneByOne);
    }
}

TEST_F(ProfileTest, NullKeyOrSectionListsNames) {
    Write("[A]\r\nk1=1\r\nK2=2\r\n[B]\r\n");
    char buf[64];
    DWORD n = GetPrivateProfileString("a", nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n), std::string("k1\0K2\0", 6));
    EXPECT_EQ(buf[n], '\0');
    n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n), std::string("A\0B\0", 4));
    n = GetPrivateProfileString("A", nullptr, "", buf, 5, file.c_str());  // cut: size - 2, two zeros
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(buf, 5), std::string("k1\0\0\0", 5));
    n = GetPrivateProfileString("none", nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(n, 0u);
}

// Within a read scope every read gives what it gives without one: keys and
// sections without regard to case, a section headed twice, quotes, name
// lists; and a change of the file in between, written by this process or
// by another program, or the file taken away, is seen by the next read.
TEST_F(ProfileTest, AReadScopeReadsAsWithoutOneAndSeesEveryChange) {
    const std::string text = "stray=1\r\n[General]\r\nPOLL_RATE = 250 \r\nQuoted=\"  padded  \"\r\nnoequals\r\n"
                             "[Other]\r\nk=1\r\n[general]\r\nLate=7\r\npoll_rate=9\r\n[Empty]\r\n";
    Write(text);
    struct Case { const char* section; const char* key; } cases[] = {
        {"general", "poll_rate"}, {"GENERAL", "Quoted"}, {"General", "late"},  {"General", "noequals"},
        {"General", "stray"},     {"other", "K"},        {"Nowhere", "k"},     {"General", nullptr},
        {"Empty", nullptr},       {nullptr, nullptr},    {"Nowhere", nullptr},
    };
    auto readAll = [&] {
        std::vector<std::string> got;
        for (const Case& c : cases) {
            char buf[256];
            const DWORD n = GetPrivateProfileString(c.section, c.key, "DEF", buf, sizeof buf, file.c_str());
            got.emplace_back(buf, n);
        }
        got.push_back(std::to_string(GetPrivateProfileInt("GENERAL", "poll_rate", 500, file.c_str())));
        got.push_back(plat::ProfileHasKey("general", "LATE", file) ? "has" : "lacks");
        return got;
    };
    const std::vector<std::string> without = readAll();
    {
        plat::ProfileReadScope scope(file);
        EXPECT_EQ(readAll(), without);
        ASSERT_TRUE(WritePrivateProfileString("General", "POLL_RATE", "300", file.c_str()));
        EXPECT_EQ(Get("general", "poll_rate"), "300");
        // Another program's change.
        std::string changed = Read();
        const size_t at = changed.find("300");
        ASSERT_NE(at, std::string::npos);
        changed.replace(at, 3, "4000");
        Write(changed);
        EXPECT_EQ(Get("general", "poll_rate"), "4000");
        std::filesystem::remove(file);
        EXPECT_EQ(Get("general", "poll_rate"), "DEF");
        Write(text);
        EXPECT_EQ(readAll(), without);
        {
            plat::ProfileReadScope inner(file);
            EXPECT_EQ(readAll(), without);
        }
        EXPECT_EQ(readAll(), without);
    }
    EXPECT_EQ(readAll(), without);
}

// A function of the test program itself (not of a library).
__attribute__((noinline)) int ProgramCode() { return 1; }

TEST(Folders, SharedDocumentsFollowHomeAndAreCreated) {
    char tmpl[] = "/tmp/caldx_folders_XXXXXX";
    std::string home = mkdtemp(tmpl);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(plat::CommonDocumentsFolder(false), home + "/Documents");
    EXPECT_FALSE(plat::FolderExists(home + "/Documents"));
    EXPECT_EQ(plat::CommonDocumentsFolder(), home + "/Documents");
    EXPECT_TRUE(plat::FolderExists(home + "/Documents"));
    EXPECT_EQ(plat::ConfigFolder(), home + "/.config");
    setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    EXPECT_EQ(plat::ConfigFolder(), home + "/cfg");
    EXPECT_TRUE(plat::CreateFolders(home + "/x/y/z"));
    EXPECT_TRUE(plat::FileExists(home + "/x/y"));
    EXPECT_EQ(plat::ProgramFolder().back(), '/');
    std::filesystem::remove_all(home);
}

// A file is trusted only while nobody but its user can change it or its
// folder.
TEST(Folders, AFileOthersCanChangeIsNotTrusted) {
    char tmpl[] = "/tmp/caldx_trust_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string file = dir + "/RkInitialize.ini";
    std::ofstream(file) << "x";
    const struct {
        const char* what;
        mode_t folder, file;
        bool others;
    } cases[] = {
        {"private", 0700, 0600, false},
        {"readable by all", 0755, 0644, false},
        {"file writable by the group", 0700, 0620, true},
        {"file writable by all", 0700, 0602, true},
        {"folder writable by all", 0777, 0600, true},
        {"folder writable by the group", 0770, 0600, true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(dir.c_str(), c.folder), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.file), 0);
        EXPECT_EQ(plat::OthersCanWrite(file), c.others) << c.what;
    }
    ::chmod(dir.c_str(), 0700);
    std::filesystem::remove_all(dir);
}

// The file that holds a piece of code: a library's own, and for the
// program's own code the program's file, whatever name started it (a link, a
// bare name found on the PATH), so that what is installed beside it is found.
TEST(Folders, CodeIsPlacedInTheFileThatHoldsItWhateverNameStartedTheProgram) {
    if (const char* out = std::getenv("CALDX_FOLDERS_PROBE")) {
        std::ofstream(out) << plat::ModuleFileOf(reinterpret_cast<const void*>(&ProgramCode));
        return;
    }
    const std::string program = plat::ModuleFileName();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(plat::ModuleFileOf(reinterpret_cast<const void*>(&ProgramCode)), program);
    const std::string library = plat::ModuleFileOf(reinterpret_cast<const void*>(&plat::ProgramFolder));
    EXPECT_EQ(std::filesystem::path(library).filename(), "libplatform.so") << library;
    int onTheStack = 0;
    EXPECT_EQ(plat::ModuleFileOf(&onTheStack), "");

    char tmpl[] = "/tmp/caldx_probe_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::filesystem::create_symlink(program, dir + "/probe");
    const std::string out = dir + "/out";
    const std::string filter =
        std::string("--gtest_filter=") + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
        "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (const std::string& started : {std::string("probe"), dir + "/probe"}) {
        std::filesystem::remove(out);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("PATH", dir.c_str(), 1);
            setenv("CALDX_FOLDERS_PROBE", out.c_str(), 1);
            execlp(started.c_str(), started.c_str(), filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << started;
        std::ifstream in(out);
        const std::string placed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(placed, program) << "started as " << started;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ProfileTest, AWriteCutShortReportsFailureAndKeepsTheOldFile) {
    Write("[General]\r\nKeep=1\r\n");
    // In a child process: a file-size limit makes the write fall short.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim{64, 64};
        setrlimit(RLIMIT_FSIZE, &lim);
        BOOL ok = WritePrivateProfileString("General", "Long", std::string(200, 'x').c_str(), file.c_str());
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a short write was reported as success";
    EXPECT_EQ(Read(), "[General]\r\nKeep=1\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator{}), 1);
}

}  // namespace
