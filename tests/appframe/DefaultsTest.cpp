// Application defaults in the INI file: defaults of missing keys, the 0/1
// readers, the view mode, the show command and positions by section.
#include "AppframeTest.h"
#include "appframe/QdDefaults.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

using namespace aft;

namespace {

// Checks the typed readers and writers of QdDefaults against a temporary home folder. Each test
// creates its TempHome before the QdDefaults object, then either writes INI text for the readers
// or stores values and reads them back. Together the tests separate three situations: a key that
// is missing, a key whose stored value is normalised, and a file that cannot be written.
TEST(QdDefaults, MissingKeysReadAsTheirDefaults) {
    TempHome home;
    QdDefaults d;
    struct Case {
        const char* name;
        int got;
        int want;
    } cases[] = {
        {"View Mode", d.GetViewMode2(), 0},         {"Default Mode", d.GetDMode(), 1},
        {"Auto Save", d.GetAutoSave(), 1},          {"Reboot after Download", d.GetReboot(), 0},
        {"Reconnect after Reboot", d.GetReconnect(), 1}, {"Advanced Tab", d.GetAdvanced(), 0},
        {"Watch Window Mode", d.GetWatchWindowMode(), 2}, {"ShowInterfaceRev", d.GetShowInterfaceRev(), 0},
        {"Mode", d.GetAppMode(), 0},                {"User Unit Ques", d.GetUserUnitQues(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    int watch = -1;
    d.GetWatchWindowPosition(&watch);
    EXPECT_EQ(watch, 1);
}

// Flag readers reduce what is stored to 0 or 1, so 5 and -3 both read as 1, while Watch Window
// Mode passes its 7 through.
TEST(QdDefaults, FlagsAnswerOneForAnyNonZeroValueAndRawKeysKeepTheirValue) {
    TempHome home;
    home.WriteIni("[General]\nAuto Save=5\nReboot after Download=-3\nWatch Window Mode=7\nAdvanced Tab=5\nView Mode=1\n"
                  "DebugMode=2\n");
    QdDefaults d;
    EXPECT_EQ(d.GetAutoSave(), 1);
    EXPECT_EQ(d.GetReboot(), 1);
    EXPECT_EQ(d.GetWatchWindowMode(), 7);
    EXPECT_EQ(d.GetDebugMode(), 1);
    // View Mode=1 is stored, yet the non-zero Advanced Tab turns the answer into 2; GetViewMode2
    // ignores that key and returns the stored 1.
    EXPECT_EQ(d.GetViewMode(), 2);  // the advanced tab wins
    EXPECT_EQ(d.GetViewMode2(), 1);
}

TEST(QdDefaults, ShowCommandFallsBackOnMissingOrZero) {
    TempHome home;
    QdDefaults d;
    EXPECT_EQ(d.GetShowCmnd(3), 3);
    // A stored zero counts as not set, so the caller's fallback of 3 is returned just as for a
    // missing key.
    ASSERT_TRUE(d.SetShowCmnd(0));
    EXPECT_EQ(d.GetShowCmnd(3), 3);
    ASSERT_TRUE(d.SetShowCmnd(7));
    EXPECT_EQ(d.GetShowCmnd(3), 7);
}

TEST(QdDefaults, WritersStoreDecimalTextAndReportSuccess) {
    TempHome home;
    {
        QdDefaults d;
        EXPECT_TRUE(d.SetAppMode(QdDefaults::APP_NORMAL));
        EXPECT_TRUE(d.SetWindowPosition(-1200, -40, -200, 700));
        EXPECT_EQ(d.SetWatchWindowPosition(0), S_OK);
        EXPECT_TRUE(d.SetViewMode(QdDefaults::VIEW_ADVANCED));
    }
    const std::string ini = ReadFile(home.Ini());
    EXPECT_NE(ini.find("Mode=1"), std::string::npos);
    EXPECT_NE(ini.find("WindowPositionULX=-1200"), std::string::npos);
    // A second object reads the values back, so they must have come through the file. Negative
    // coordinates have to survive the trip.
    QdDefaults d;
    int ulx, uly, lrx, lry;
    d.GetWindowPosition(ulx, uly, lrx, lry);
    EXPECT_EQ((std::array<int, 4>{ulx, uly, lrx, lry}), (std::array<int, 4>{-1200, -40, -200, 700}));
    int watch = -1;
    d.GetWatchWindowPosition(&watch);
    EXPECT_EQ(watch, 0);
}

TEST(QdDefaults, WritesIntoAFolderThatCannotBeWrittenFail) {
    TempHome home;
    std::filesystem::remove_all(home.Shared());
    std::filesystem::create_directories(home.Ini());  // the INI path is a folder: no file can be written there
    QdDefaults d;
    EXPECT_FALSE(d.SetWindowPosition(1, 2, 3, 4));
    EXPECT_EQ(d.SetWatchWindowPosition(1), E_FAIL);
}

TEST(QdDefaults, PositionInSectionRoundTripsWhateverTheDefaults) {
    TempHome home;
    QdDefaults d;
    const CRect saved(-15, 20, 640, 480);
    ASSERT_TRUE(d.SavePositionInINI("WatchWindow", saved));
    // The saved left edge is negative, and the defaults are empty, ordinary and all negative, so
    // neither a stored value nor a default may be mistaken for a missing key.
    for (const CRect& defaults : {CRect(), CRect(1, 2, 3, 4), CRect(-9, -9, -9, -9)}) {
        CRect out;
        d.GetPositionInINI("WatchWindow", defaults, out);
        EXPECT_EQ(out, saved);
    }
    // A section that was never saved gives back the caller's rectangle.
    CRect out;
    d.GetPositionInINI("Nothing", CRect(1, 2, 3, 4), out);
    EXPECT_EQ(out, CRect(1, 2, 3, 4));
}

}  // namespace
