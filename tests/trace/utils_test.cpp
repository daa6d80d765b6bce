/*
 * Exercises the lookup of the shared documents and program folders, the typed readers and writers
 * of INI values, and a few helpers for byte order, dates and version texts. The tests that touch
 * folders or INI files first build a TempHome, which gives them a folder of their own, and pass
 * its INI path to the calls. Where a message box could appear, a ScopedMessageBoxAnswer is set up
 * before the calls and its record is checked afterwards. Many value checks pass a recognisable
 * default, so a rejected or missing value shows up as that default.
 */
#include "platform/folders.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "temp_home.h"
#include "trace/TextConvert.h"
#include "trace/Utils.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <climits>
#include <gtest/gtest.h>

namespace {
// Gives an empty string when getcwd fails, which includes a path that does not fit the buffer with
// its terminator.
std::string Cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}
}  // namespace

TEST(UserHomeDir, SharedFolderPresentGivesIniThereAndLeavesCurrentFolderAlone) {
    TempHome home;
    std::string before = Cwd();
    plat::ScopedMessageBoxAnswer boxes;
    std::string ini;
    EXPECT_EQ(GetINIFileName(ini), 1);
    EXPECT_EQ(ini, home.Shared() + "/tql_kor3.ini");
    std::string dir;
    EXPECT_EQ(GetUserHomeDir(dir, "fallback/"), 1);
    EXPECT_EQ(dir, home.Shared() + "/");
    EXPECT_EQ(Cwd(), before);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(UserHomeDir, MissingFolderIsMadeOnFirstUseWithoutABox) {
    // Passing false leaves the shared folder uncreated, so the first lookup has to make it.
    TempHome home(false);
    plat::ScopedMessageBoxAnswer boxes;
    std::string dir, ini;
    EXPECT_EQ(GetUserHomeDir_DefaultToExe(dir), 1);
    EXPECT_EQ(dir, home.Shared() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(home.Shared()));
    GetINIFileName(ini);
    EXPECT_EQ(ini, home.Shared() + "/tql_kor3.ini");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(UserHomeDir, FolderThatCannotBeMadeShowsTheBoxOnceAndFallsBackToProgramFolder) {
    TempHome home(false);
    // A file where the documents folder should be: nothing can be made under it.
    std::ofstream(home.Root() + "/Documents") << "not a folder";
    std::string before = Cwd();
    plat::ScopedMessageBoxAnswer boxes;
    std::string exe, a, b;
    ASSERT_EQ(GetExePath(exe), 1);
    EXPECT_EQ(GetUserHomeDir_DefaultToExe(a), 1);
    // The second failing lookup must give the same folder without adding a box; the count of one
    // below covers both calls.
    EXPECT_EQ(GetUserHomeDir_DefaultToExe(b), 1);
    EXPECT_EQ(a, exe);
    EXPECT_EQ(b, exe);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Missing Files");
    EXPECT_EQ(boxes.Shown()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(boxes.Shown()[0].text, "The shared documents folder is missing.\n\n" + home.Shared() +
                                         "\n\nPlease re-install Caldris to restore this folder.");
    EXPECT_EQ(Cwd(), before);
    // Once the folder can be made it is used, without a further box.
    std::filesystem::remove(home.Root() + "/Documents");
    std::string ini;
    GetINIFileName(ini);
    EXPECT_EQ(ini, home.Shared() + "/tql_kor3.ini");
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST(Paths, ProgramFolderAndRevisionIni) {
    std::string exe, irevs;
    ASSERT_EQ(GetExePath(exe), 1);
    // The trailing slash is part of the contract: file names are appended directly, as with
    // tql_irevs.ini below.
    EXPECT_EQ(exe.back(), '/');
    EXPECT_EQ(exe, plat::ProgramFolder());
    ASSERT_EQ(GetIRevsINIFileName(irevs), 1);
    EXPECT_EQ(irevs, exe + "tql_irevs.ini");
}

TEST(ProfileValues, Uint16AcceptsOnlyPlainDigitsInRange) {
    TempHome home;
    // The quotes keep the blanks as part of the value, so leading and trailing blanks can be
    // tested apart.
    home.WriteIni("[S]\nlead=\"  12\"\ntrail=\"12 \"\nmixed=1x\nbig=70000\nmax=65535\nneg=-1\nempty=\n");
    const std::string ini = home.Ini();
    // The default 7 marks rejection. Leading blanks pass, but a trailing blank, a letter or a sign
    // rejects the whole value. 70000 is above 65535 and gives 7, not the wrapped 4464.
    struct Case { const char* key; uint16_t expected; } cases[] = {
        {"lead", 12}, {"trail", 7}, {"mixed", 7}, {"big", 7}, {"max", 65535}, {"neg", 7}, {"missing", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileUINT16("S", c.key, 7, ini.c_str()), c.expected) << c.key;
}

TEST(ProfileValues, LongKeepsSignedValuesAndClampsOutOfRangeText) {
    TempHome home;
    const std::string ini = home.Ini();
    EXPECT_EQ(GetPrivateProfileLong("S", "missing", -1, ini.c_str()), -1);
    ASSERT_TRUE(WritePrivateProfileLong("S", "neg", -5, ini.c_str()));
    EXPECT_NE(ReadFile(ini).find("neg=4294967291"), std::string::npos);  // stored as its unsigned form
    // Reading must turn the unsigned form back: 4294967291 is 2^32 - 5, hence -5.
    EXPECT_EQ(GetPrivateProfileLong("S", "neg", 0, ini.c_str()), -5);
    WritePrivateProfileLong("S", "min", INT32_MIN, ini.c_str());
    EXPECT_EQ(GetPrivateProfileLong("S", "min", 0, ini.c_str()), INT32_MIN);
    // Text beyond the 32-bit range stops at the nearest limit. Unlike the 16-bit reader, this one
    // takes the leading digits of "12abc" as 12 and uses the default 9 only when no number starts
    // the text.
    struct Case { const char* text; int32_t expected; } cases[] = {
        {"123", 123},          {"-42", -42},          {"2147483647", INT32_MAX}, {"99999999999", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"-99999999999", INT32_MIN}, {"abc", 9}, {"12abc", 12}, {"+7", 7},
    };
    for (const Case& c : cases) {
        WritePrivateProfileString("T", "k", c.text, ini.c_str());
        EXPECT_EQ(GetPrivateProfileLong("T", "k", 9, ini.c_str()), c.expected) << c.text;
    }
}

TEST(ProfileValues, IntDoubleAndStringRoundTrips) {
    TempHome home;
    const std::string ini = home.Ini();
    WritePrivateProfileInt("S", "i", -17, ini.c_str());
    // Section and key are asked for in the other case to show that lookup ignores case. The cast
    // recovers the sign from the unsigned result.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("s", "I", 0, ini.c_str())), -17);
    WritePrivateProfileDouble("S", "d", 2.5, ini.c_str());
    EXPECT_NE(ReadFile(ini).find("d=2.500000"), std::string::npos);
    EXPECT_DOUBLE_EQ(GetPrivateProfileDouble("S", "d", 0, ini.c_str()), 2.5);
    EXPECT_DOUBLE_EQ(GetPrivateProfileDouble("S", "none", 1.25, ini.c_str()), 1.25);
    std::string s;
    WritePrivateProfileString("S", "s", std::string(150, 'x').c_str(), ini.c_str());
    GetPrivateProfileCString("S", "s", "def", s, ini.c_str());
    // Of the 150 characters written, 99 come back: the string reader cuts longer values there.
    EXPECT_EQ(s, std::string(99, 'x'));
    // s still holds the long text here, so the default must replace it.
    GetPrivateProfileCString("S", "none", "def", s, ini.c_str());
    EXPECT_EQ(s, "def");
}

// The GUI toolkit sets the process locale from the user's environment; the
// numbers of INI files and texts keep the decimal point all the same.
TEST(ProfileValues, NumbersKeepTheDecimalPointUnderACommaLocale) {
    TempHome home;
    const std::string locales = home.Root() + "/locales";
    std::filesystem::create_directories(locales);
    std::string cmd = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build a locale here";
    // Must come before setlocale, because the C library consults LOCPATH when it looks for the
    // locale's files.
    setenv("LOCPATH", locales.c_str(), 1);
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no locale with a decimal comma";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    // Proves that the comma is really in force; otherwise the checks below would pass without
    // testing anything.
    ASSERT_STREQ(probe, "2,5");

    const std::string ini = home.Ini();
    WritePrivateProfileDouble("S", "d", 2.5, ini.c_str());
    EXPECT_NE(ReadFile(ini).find("d=2.500000"), std::string::npos);
    EXPECT_DOUBLE_EQ(GetPrivateProfileDouble("S", "d", 0, ini.c_str()), 2.5);
    WritePrivateProfileString("S", "e", "1.75", ini.c_str());
    // A conversion that followed the locale would stop at the point and give 1.
    EXPECT_DOUBLE_EQ(GetPrivateProfileDouble("S", "e", 0, ini.c_str()), 1.75);
    EXPECT_DOUBLE_EQ(GetPrivateProfileDouble("S", "none", 0.5, ini.c_str()), 0.5);
    EXPECT_EQ(FloatToString(3.14159, 2), "3.14");
    EXPECT_EQ(FloatToString(-0.05, 2), "-0.05");
    // The scope ends with the call: the thread's own locale is untouched.
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    EXPECT_STREQ(probe, "2,5");
    // Puts the numeric locale back for the tests that run later in this process.
    setlocale(LC_NUMERIC, "C");
}

TEST(Helpers, SwapsAndSerializeRevision) {
    EXPECT_EQ(Swap16(0x1234), 0x3412);
    EXPECT_EQ(Swap32(0x12345678u), 0x78563412u);
    // Exchanges the 16-bit halves but keeps the byte order inside each: 1234 5678 becomes 5678
    // 1234.
    EXPECT_EQ(Swap1632(0x12345678u), 0x56781234u);
    EXPECT_EQ(SetSerializeRev(7), 7);
    EXPECT_EQ(GetSerializeRev(), 7);
}

TEST(Helpers, TimeDateText) {
    std::tm tm{};
    // Years in std::tm count from 1900 and months from 0, so month 6 is July.
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 6;
    tm.tm_mday = 5;
    tm.tm_wday = 0;
    tm.tm_hour = 12;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    EXPECT_EQ(FormatTimeDate(tm), "Sunday;  July 5; 2026 at 12:05:09 PM");
    // Hour 0 must print as 12 AM, while hour 12 above stays 12 PM.
    tm.tm_hour = 0;
    tm.tm_min = 30;
    tm.tm_sec = 0;
    EXPECT_EQ(FormatTimeDate(tm), "Sunday;  July 5; 2026 at 12:30:00 AM");
    tm.tm_hour = 23;
    EXPECT_NE(FormatTimeDate(tm).find("at 11:30:00 PM"), std::string::npos);
    // Weekdays run from 0 to 6 and months from 0 to 11, so both values are out of range and must
    // give "Error" instead of a name. The weekday is taken from the field, not worked out from the
    // date.
    tm.tm_wday = 9;
    tm.tm_mon = 12;
    EXPECT_EQ(FormatTimeDate(tm).rfind("Error;  Error ", 0), 0u);
}

TEST(Helpers, VersionBlockOfOurLibraries) {
    std::string out;
    // The module is found whatever the folder, letter case, "lib" prefix or extension, as the
    // three spellings here show.
    EXPECT_EQ(GetInfo("libtrace.so", "FileVersion", out), 1);
    EXPECT_EQ(out, "1.0.0");
    EXPECT_EQ(GetInfo("/some/where/Trace.dll", "ProductName", out), 1);
    EXPECT_EQ(out, "Caldris Pro");
    // The result tells whether the module has a version block, not whether the key exists; an
    // unknown key gives 1 with the text "NA".
    EXPECT_EQ(GetInfo("trace", "NoSuchKey", out), 1);
    EXPECT_EQ(out, "NA");
    EXPECT_EQ(GetInfo("nosuchfile.dll", "FileVersion", out), 0);
    EXPECT_EQ(out, "NA");
    EXPECT_EQ(GetInfo("Drivelink", "FileVersion", out), 0);  // a module without a version block
}
