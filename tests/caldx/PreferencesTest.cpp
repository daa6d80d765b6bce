// The preferences sheet offscreen: which pages it has, what each reads from
// and writes to the INI file under each write rule, the checks that keep a
// page on show, the trace filter's bits, and the registry dump.
#include "appframe/AppframeTest.h"
#include "caldx/CIniPreferencesPage.h"
#include "caldx/CPreferencesPageDebug.h"
#include "caldx/CPreferencesSheet.h"
#include "platform/gui/CPropertyPage.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <filesystem>

using namespace aft;

namespace {

// Each test fills the INI file of its own temporary home folder, creates a CPreferencesSheet on
// it, works the controls by their numeric ids and ends with PressOK or PressCancel; most then read
// the file back. The INI text has to be written before the sheet is made, since it decides which
// pages exist and what they show. The control helpers search only the active page, so a test calls
// SetActivePage first, and that call makes the page being left check and write its values. A key's
// presence in the file is as much a result here as its value.
class PreferencesTest : public ::testing::Test {
protected:
    // Starting without a file means that a key found later was put there by the test itself or by
    // its sheet.
    void SetUp() override {
        App();
        std::filesystem::remove(home.Ini());
    }
    void TearDown() override { std::filesystem::remove(home.Ini()); }

    // An absent key comes back as "<absent>", which sets it apart from a key stored as 0 or as an
    // empty text.
    std::string Ini(const char* section, const char* key) const {
        return plat::ProfileString(section, key, "<absent>", home.Ini());
    }
    static QWidget* Ctrl(CPropertySheet& sheet, int id) {
        return plat::FindControl(sheet.GetActivePage()->Window(), id);
    }
    // The assertion returns from this helper alone: the failure is recorded, but the calling test
    // runs on. setChecked sends toggled and not clicked.
    static void SetCheck(CPropertySheet& sheet, int id, bool on) {
        auto* b = qobject_cast<QAbstractButton*>(Ctrl(sheet, id));
        ASSERT_NE(b, nullptr) << id;
        b->setChecked(on);
    }
    // A missing control counts as unchecked here, whereas SetCheck fails the test over it.
    static bool IsChecked(CPropertySheet& sheet, int id) {
        auto* b = qobject_cast<QAbstractButton*>(Ctrl(sheet, id));
        return b && b->isChecked();
    }
    static void SetText(CPropertySheet& sheet, int id, const char* text) {
        auto* e = qobject_cast<QLineEdit*>(Ctrl(sheet, id));
        ASSERT_NE(e, nullptr) << id;
        e->setText(QString::fromLatin1(text));
    }
    static int PageIndex(CPropertySheet& sheet, UINT templateId) {
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (sheet.GetPage(i)->TemplateId() == templateId) return i;
        return -1;
    }

    // gtest builds a new fixture object for each test, so no two tests share this folder object,
    // and it still exists when TearDown asks it for the path.
    TempHome home;
};

// A missing TRACE_DLG counts as 0. The expert pages come after the three plain ones, so indexes 0
// to 2 mean the same page either way, and 3 to 5 exist only with TRACE_DLG=1.
TEST_F(PreferencesTest, TheExpertPagesAreThereOnlyWhileTheTraceWindowIsEnabled) {
    struct Case {
        const char* ini;
        std::vector<std::string> tabs;
    } cases[] = {
        {"", {"Communications", "PopUps", "Motor DDF"}},
        {"[General]\nTRACE_DLG=0\n", {"Communications", "PopUps", "Motor DDF"}},
        {"[General]\nTRACE_DLG=1\n",
         {"Communications", "PopUps", "Motor DDF", "Debug", "Secret INI File Settings", "Commhub Settings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        home.WriteIni(c.ini);
        CPreferencesSheet sheet(nullptr);
        ASSERT_TRUE(sheet.Create());
        EXPECT_EQ(sheet.Window()->windowTitle(), QStringLiteral("Preferences"));
        std::vector<std::string> tabs;
        for (int i = 0; i < sheet.Tabs()->count(); ++i) tabs.push_back(sheet.Tabs()->tabText(i).toStdString());
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
    }
}

TEST_F(PreferencesTest, EveryPageIsDrawnWithItsLabelsInside) {
    home.WriteIni("[General]\nTRACE_DLG=1\n");
    CPreferencesSheet sheet(nullptr);
    ASSERT_TRUE(sheet.Create());
    // Sizes and visibility are final only once the window is shown, so this comes before the
    // measuring.
    sheet.Window()->show();
    // Pictures are saved only when this variable names a folder; the checks run either way.
    const char* dir = std::getenv("CALDX_SHOT_DIR");
    if (dir) std::filesystem::create_directories(dir);
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        ASSERT_TRUE(sheet.SetActivePage(i));
        QWidget* page = sheet.GetPage(i)->Window();
        // Every control lies inside the page and the tab shows the whole page.
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // geometry() is relative to the parent widget, so it can be compared with the page's
            // rectangle only for direct children.
            if (!w->isVisibleTo(page) || w->parentWidget() != page) continue;
            EXPECT_TRUE(page->rect().contains(w->geometry())) << "page " << i << " control " << plat::ControlId(w);
            // Texts on one line are not cut off.
            auto* label = qobject_cast<QLabel*>(w);
            // A label that wraps may be narrower than its size hint, as its text continues on the
            // next line.
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || (label && !label->wordWrap())) {
                EXPECT_LE(w->sizeHint().width(), w->width())
                    << "page " << i << " control " << plat::ControlId(w) << " " << plat::GetControlText(w);
            }
        }
        EXPECT_GE(page->width(), page->minimumWidth());
        // Every tab's caption fits: no scroll arrows on the tab bar.
        EXPECT_LE(sheet.Tabs()->tabBar()->sizeHint().width(), sheet.Tabs()->width());
        if (dir) {
            EXPECT_TRUE(sheet.Window()->grab().save(QString("%1/preferences_%2.png").arg(dir).arg(i)));
        }
    }
    sheet.PressCancel();
}

TEST_F(PreferencesTest, AStoredRateThatIsNoChoiceShowsAndIsSavedAs19200) {
    home.WriteIni("[Serial]\nBaud Rate=4800\n[Modbus]\nMinNode=2\n");
    CPreferencesSheet sheet(nullptr);
    ASSERT_TRUE(sheet.Create());
    EXPECT_TRUE(IsChecked(sheet, 33000));  // 19200
    EXPECT_FALSE(IsChecked(sheet, 33001));
    ASSERT_TRUE(sheet.PressOK());
    EXPECT_EQ(Ini("Serial", "Baud Rate"), "19200");
    // This page writes every key, the ones left alone too.
    EXPECT_EQ(Ini("Modbus", "MinNode"), "2");
    // The file named neither MaxNode nor the scan keys: what is written are the page's defaults.
    EXPECT_EQ(Ini("Modbus", "MaxNode"), "4");
    EXPECT_EQ(Ini("Scanner", "Scan COM1"), "1");
    EXPECT_EQ(Ini("Scanner", "Scan COM256"), "1");
}

// The values lie just outside both ends of 1 to 247, and one is no number; 247 itself is then
// accepted.
TEST_F(PreferencesTest, AModbusAddressOutsideItsRangeKeepsThePageOnShowAndWritesNothing) {
    for (const char* bad : {"0", "248", "x"}) {
        SCOPED_TRACE(bad);
        // The pass before ended by saving 247, which would otherwise be found where "<absent>" is
        // expected.
        std::filesystem::remove(home.Ini());
        // Made anew in each pass, so its count starts at zero: one box for the refused page change
        // and one for the refused OK give the 2 below.
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        CPreferencesSheet sheet(nullptr);
        ASSERT_TRUE(sheet.Create());
        SetText(sheet, 37097, bad);
        EXPECT_FALSE(sheet.SetActivePage(1));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        // The tab widget keeps an index of its own, which has to agree with the sheet's after the
        // refusal.
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
        EXPECT_FALSE(sheet.PressOK());
        EXPECT_EQ(boxes.Shown().size(), 2u);
        EXPECT_EQ(Ini("Modbus", "MinNode"), "<absent>");
        SetText(sheet, 37097, "247");
        EXPECT_TRUE(sheet.PressOK());
        EXPECT_EQ(Ini("Modbus", "MinNode"), "247");
    }
}

TEST_F(PreferencesTest, CancelDropsOnlyThePageOnShow) {
    CPreferencesSheet sheet(nullptr);
    ASSERT_TRUE(sheet.Create());
    SetCheck(sheet, 37046, false);  // Scan Ethernet
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(Ini("Scanner", "Scan Ethernet"), "0");  // written on leaving the page
    SetCheck(sheet, 37098, true);                       // Ignore Drive Check
    sheet.PressCancel();
    EXPECT_EQ(Ini("PreferencesCaldrOperation", "IgnoreDriveType"), "<absent>");
    EXPECT_EQ(Ini("Motor", "UseStdMotorDDF"), "<absent>");  // never shown
}

TEST_F(PreferencesTest, PopUpsKeepsTheUploadOptionsItHasNoControlFor) {
    home.WriteIni("[PreferencesCaldrOperation]\nUploadOptions=7\nDownloadOptions=3\n");
    CPreferencesSheet sheet(nullptr);
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_TRUE(IsChecked(sheet, 37009));  // ask on each download
    EXPECT_TRUE(IsChecked(sheet, 37015));  // ask on each upload (default 2)
    // click() acts as a user's press and sends clicked too, which setChecked does not.
    qobject_cast<QAbstractButton*>(Ctrl(sheet, 37007))->click();
    ASSERT_TRUE(sheet.PressOK());
    EXPECT_EQ(Ini("PreferencesCaldrOperation", "DownloadOptions"), "1");
    // Written although the file lacked it and nobody touched it: the default shown above is saved.
    EXPECT_EQ(Ini("PreferencesCaldrOperation", "UploadNVMOptions"), "2");
    EXPECT_EQ(Ini("PreferencesCaldrOperation", "UploadOptions"), "7");
}

// The three blocks share one file, each sheet being gone before the next is made, so the last
// starts from what the second saved.
TEST_F(PreferencesTest, TheExpertPagesWriteOnlyWhatTheUserChanged) {
    home.WriteIni("[General]\nTRACE_DLG=1\n");
    const int ini = 4, commhub = 5;
    {
        CPreferencesSheet sheet(nullptr);
        ASSERT_TRUE(sheet.Create());
        ASSERT_TRUE(sheet.SetActivePage(ini));
        // The 99 that stands for an absent key shows as an unchecked box, yet must not be saved as
        // 0.
        EXPECT_FALSE(IsChecked(sheet, 37047));  // DISPLAY_ONLINE absent (99)
        ASSERT_TRUE(sheet.SetActivePage(commhub));
        ASSERT_TRUE(sheet.PressOK());
        // The raw text is searched, so that even an empty [Commhub] section would be noticed.
        const std::string text = ReadFile(home.Ini());
        EXPECT_EQ(text.find("DISPLAY_ONLINE"), std::string::npos) << text;
        EXPECT_EQ(text.find("POLL_RATE"), std::string::npos) << text;
        EXPECT_EQ(text.find("[Commhub]"), std::string::npos) << text;
    }
    {
        CPreferencesSheet sheet(nullptr);
        ASSERT_TRUE(sheet.Create());
        ASSERT_TRUE(sheet.SetActivePage(ini));
        SetText(sheet, 37055, "250");
        SetCheck(sheet, 37047, true);
        ASSERT_TRUE(sheet.PressOK());
        EXPECT_EQ(Ini("General", "POLL_RATE"), "250");
        EXPECT_EQ(Ini("General", "DISPLAY_ONLINE"), "1");
        EXPECT_EQ(Ini("Serial", "FlashErase"), "<absent>");
        EXPECT_EQ(Ini("Controls", "Use_Color_Controls"), "<absent>");
    }
    {
        CPreferencesSheet sheet(nullptr);
        ASSERT_TRUE(sheet.Create());
        ASSERT_TRUE(sheet.SetActivePage(ini));
        EXPECT_TRUE(IsChecked(sheet, 37047));
        // Switching off a stored 1 writes 0; the key is not removed.
        SetCheck(sheet, 37047, false);
        ASSERT_TRUE(sheet.SetActivePage(commhub));
        SetText(sheet, 37064, "300");
        ASSERT_TRUE(sheet.PressOK());
        EXPECT_EQ(Ini("General", "DISPLAY_ONLINE"), "0");
        EXPECT_EQ(Ini("Commhub", "ErrorFlushTime"), "300");
        EXPECT_EQ(Ini("Commhub", "ExtraRetries"), "<absent>");
    }
}

// 262144 is 0x40000, a bit without a box. The two boxes add 0x4000 and 0x200, which makes 0x44200;
// a page that built the value from its boxes alone would save 0x4200.
TEST_F(PreferencesTest, TheTraceFilterKeepsTheBitsThatHaveNoBox) {
    home.WriteIni("[General]\nTRACE_DLG=1\n[PreferencesCaldrOperation]\nTqlTraceFilter=262144\n");
    CPreferencesSheet sheet(nullptr);
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(3));
    SetCheck(sheet, 37034, true);  // Record Modbus
    SetCheck(sheet, 37027, true);  // Record HelpIds
    ASSERT_TRUE(sheet.PressOK());
    EXPECT_EQ(Ini("PreferencesCaldrOperation", "TqlTraceFilter"), std::to_string(0x44200));
    EXPECT_EQ(Ini("General", "TRACE_DLG"), "1");
}

TEST_F(PreferencesTest, TheRegistryDumpWithoutADocumentIsAnEmptyFileAndAnUnwritableOneIsReported) {
    const std::string path = CPreferencesPageDebug::DumpPath();
    std::filesystem::remove(path);
    // The page is used by itself, with no sheet and no document behind it.
    CPreferencesPageDebug page;
    page.OnDumpRegistry();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    // Masked to the permission bits, the mode must be exactly read and write for the owner, with
    // nothing for group or others.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // create_symlink throws when the name is taken, so the first dump has to go.
    std::filesystem::remove(path);

    // A link planted at the dump's name is never followed.
    std::filesystem::create_symlink(home.File("elsewhere.txt"), path);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    page.OnDumpRegistry();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Unable to open CaldrProRegistryDump.txt");
    // The link's target does not exist, so opening the dump through the link would have created
    // it.
    EXPECT_FALSE(std::filesystem::exists(home.File("elsewhere.txt")));
    std::filesystem::remove(path);
}

TEST_F(PreferencesTest, MotorFilesDefaultToTheSharedFolder) {
    CPreferencesSheet sheet(nullptr);
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(2));
    auto* page = dynamic_cast<CIniPreferencesPage*>(sheet.GetActivePage());
    ASSERT_NE(page, nullptr);
    // The standard file defaults to a bare name, the user's file to a full path in the shared
    // folder.
    EXPECT_EQ(page->Find("StandardDDFfile")->text, "stdmotor.ddf");
    EXPECT_EQ(page->Find("RkUserDDFfile")->text, home.Shared() + "/rkmotor.ddf");
    SetText(sheet, 37074, "/opt/motors/mine.ddf");
    ASSERT_TRUE(sheet.PressOK());
    EXPECT_EQ(Ini("Motor", "UserDDFfile"), "/opt/motors/mine.ddf");
    // Nobody touched this key: unlike the expert pages, this one saves its defaults too.
    EXPECT_EQ(Ini("Motor", "UseRkStdMotorDDF"), "1");
}

}  // namespace
