// The user-level dialogs of the documents and of the option module, and the
// general options: what the lists offer, what OK stores and Cancel does not.
#include "ViewFixture.h"
#include "../platform/modal_clicks.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "platform/gui/dlgcommon.h"
#include "zentar/CGeneralOptionsDlg.h"
#include "zentar/ZentarMotorSelDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>

#include <filesystem>

namespace {

// Gives null when the dialog has no control with this id or when the control is not a combo box,
// so the loops over the areas check the result before they use it.
QComboBox* List(QWidget* dlg, int id) { return qobject_cast<QComboBox*>(plat::FindControl(dlg, id)); }

// Texts in the order the box shows them, so a comparison with a slice of kAllLevels checks the
// order as well as the number of entries.
std::vector<std::string> Entries(QComboBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
    return out;
}

// Does nothing unless CALDX_SHOT_DIR is set. When it is, the folder is made if needed and a
// picture that cannot be saved fails the test.
void Shot(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, name)));
    }
}

// Lowest level first. The tests take the first entries as the expected list and use positions as
// selections, so index 0 is Easy Mode and index 2 is Too Much Mode; a change of order breaks both.
const std::vector<std::string> kAllLevels = {"Easy Mode", "Detailed Mode", "Too Much Mode", "System Mode"};

// Ties a list's control id in the dialog to the name its level is stored under.
struct Area {
    int id;
    const char* value;
};
const Area kDocumentAreas[] = {{39045, "AssignmentLevel"}, {39046, "ProgLevel"},   {39043, "ModbusLevel"},
                               {39048, "DeviceNetLevel"},  {39049, "NvmLevel"},    {39050, "ProfibusLevel"},
                               {39064, "EthernetLevel"},   {39044, "WatchLevel"}};
// Same ids and value names as for the documents, less 39048, 39050 and 39064, which the option
// module's test expects to be absent from its dialog.
const Area kOptionAreas[] = {{39045, "AssignmentLevel"}, {39046, "ProgLevel"}, {39043, "ModbusLevel"},
                             {39049, "NvmLevel"},        {39044, "WatchLevel"}};

}  // namespace

// The lists offer the levels up to the user's highest; a stored level past
// it selects nothing, and OK stores that list as the lowest level.
TEST_F(ViewTest, UserLevelListsStopAtTheHighestLevelAndOkStoresEachList) {
    // offered is how many entries of kAllLevels, counted from the lowest, each list must show
    // under this highest level.
    struct Case {
        EnumUserLevel max;
        size_t offered;
    };
    for (const Case& c : {Case{USER_LEVEL_DETAILED, 2}, Case{USER_LEVEL_TOO_MUCH, 3}, Case{USER_LEVEL_SYSTEM, 4}}) {
        SCOPED_TRACE(c.max);
        TqlWinRegistry settings;
        settings.SetUserLevel("MaxLevel", c.max);
        for (const Area& a : kDocumentAreas) settings.SetUserLevel(a.value, USER_LEVEL_DETAILED);
        // Overrides the level the loop has just stored. Under a highest level of Detailed it lies
        // past the end of the list, while under the two higher ones it is the third entry.
        settings.SetUserLevel("ProgLevel", USER_LEVEL_TOO_MUCH);
        auto doc = std::make_unique<ViewDoc>(REG_KOR3, 0x10305);
        ASSERT_TRUE(doc->OnNewDocument());
        // The checks inside the callback count for nothing if no dialog opens, so the flag proves
        // that the callback ran.
        bool shown = false;
        WhenShown([&](QWidget* w) {
            shown = true;
            EXPECT_EQ(w->windowTitle().toStdString(), "Preferences");
            const std::vector<std::string> offered(kAllLevels.begin(), kAllLevels.begin() + c.offered);
            for (const Area& a : kDocumentAreas) {
                QComboBox* box = List(w, a.id);
                ASSERT_NE(box, nullptr) << a.id;
                EXPECT_EQ(Entries(box), offered) << a.id;
            }
            EXPECT_FALSE(List(w, 39044)->isVisible());  // the watch list is hidden, yet filled
            EXPECT_EQ(List(w, 39045)->currentText().toStdString(), "Detailed Mode");
            // With Detailed as the highest level the list has two entries, so the stored third
            // level has no match and the index is -1; otherwise it is 2.
            EXPECT_EQ(List(w, 39046)->currentIndex(), c.max == USER_LEVEL_DETAILED ? -1 : 2);
            if (c.max == USER_LEVEL_SYSTEM) {
                Shot(w, "zentar_preferences");
                // Context help names the help file of the document's family.
                std::string family;
                doc->GetHelpFileName(family);
                // A name that belongs to no family is set first, so finding the family's name
                // afterwards shows that the message changed it.
                SetHelpFileToString("none.chm");
                EXPECT_NE(SendMessage(plat::MessageWindowOf(w), RegisterWindowMessage("Qd_FIND_HELP"), 0, 0), 0);
                EXPECT_NE(GetHelpFile().find(family), std::string::npos);
            }
            // Only this list is changed. The others must come back from OK with the level they
            // showed, which tells a list stored under its own name from one stored under
            // another's.
            List(w, 39045)->setCurrentIndex(0);
            Click(w, IDOK);
        });
        EXPECT_TRUE(doc->OnCmdMsg(ZentarBaseDoc::ID_MENU_OPTIONS_PREFERENCES_KOR3, nullptr));
        EXPECT_TRUE(shown);
        TqlWinRegistry after;
        EXPECT_EQ(after.GetUserLevel("AssignmentLevel"), USER_LEVEL_EASY);
        // The list without a selection is stored as Easy, replacing the Too Much level that was
        // there before.
        EXPECT_EQ(after.GetUserLevel("ProgLevel"), c.max == USER_LEVEL_DETAILED ? USER_LEVEL_EASY : USER_LEVEL_TOO_MUCH);
        for (const char* kept : {"ModbusLevel", "DeviceNetLevel", "NvmLevel", "ProfibusLevel", "EthernetLevel", "WatchLevel"})
            EXPECT_EQ(after.GetUserLevel(kept), USER_LEVEL_DETAILED) << kept;
    }
}

// The option module has its own dialog: five lists, the hidden watch list
// filled and stored; Cancel stores nothing.
TEST_F(ViewTest, OptionModuleLevelsHaveTheirOwnDialogAndCancelStoresNothing) {
    TqlWinRegistry settings;
    settings.SetUserLevel("MaxLevel", USER_LEVEL_TOO_MUCH);
    for (const Area& a : kOptionAreas) settings.SetUserLevel(a.value, USER_LEVEL_DETAILED);
    auto doc = std::make_unique<ViewDoc>(REG_XOL4, 0x10309);
    ASSERT_TRUE(doc->OnNewDocument());
    // Cancel has to go first: both rounds expect every list to open at Detailed, and the OK round
    // stores Easy for the watch list.
    for (int button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button);
        WhenShown([&](QWidget* w) {
            EXPECT_EQ(w->windowTitle().toStdString(), "Vireo Preferences");
            for (const Area& a : kOptionAreas) {
                ASSERT_NE(List(w, a.id), nullptr) << a.id;
                EXPECT_EQ(Entries(List(w, a.id)), std::vector<std::string>(kAllLevels.begin(), kAllLevels.begin() + 3));
                EXPECT_EQ(List(w, a.id)->currentText().toStdString(), "Detailed Mode") << a.id;
            }
            for (int absent : {39048, 39050, 39064}) EXPECT_EQ(plat::FindControl(w, absent), nullptr) << absent;
            EXPECT_FALSE(List(w, 39044)->isVisible());
            if (button == IDOK) {
                Shot(w, "zentar_xol4_preferences");
                // The option module's own help file.
                SetHelpFileToString("none.chm");
                EXPECT_EQ(SendMessage(plat::MessageWindowOf(w), RegisterWindowMessage("Qd_FIND_HELP"), 0, 0), 1);
                EXPECT_NE(GetHelpFile().find("cvxp_vireo.chm"), std::string::npos);
            }
            // The hidden list is changed from code, and WatchLevel read back after the dialog
            // shows whether the button pressed stored it.
            List(w, 39044)->setCurrentIndex(0);
            Click(w, button);
        });
        doc->OnMenuOptionsPreferencesKor3();
        TqlWinRegistry after;
        EXPECT_EQ(after.GetUserLevel("WatchLevel"), button == IDOK ? USER_LEVEL_EASY : USER_LEVEL_DETAILED);
        for (const char* kept : {"AssignmentLevel", "ProgLevel", "ModbusLevel", "NvmLevel"})
            EXPECT_EQ(after.GetUserLevel(kept), USER_LEVEL_DETAILED) << kept;
    }
}

// OK writes the box to [Application] ShowAdvanceTab; Cancel writes nothing
// and leaves the INI file's value to be applied.
TEST_F(ViewTest, GeneralOptionsWriteTheAdvancedTabOnlyOnOk) {
    std::string ini;
    GetINIFileName(ini);
    // Starts without the file, so that a value found after a round was written by that round.
    std::remove(ini.c_str());
    for (int button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button);
        CGeneralOptionsDlg dlg(m_frame.get());
        WhenShown([&](QWidget* w) {
            auto* box = qobject_cast<QCheckBox*>(plat::FindControl(w, CGeneralOptionsDlg::IDC_SHOW_ADVANCE_TAB));
            ASSERT_NE(box, nullptr);
            // Holds in the second round too, because the cancelled first round ticked the box but
            // stored nothing.
            EXPECT_FALSE(box->isChecked());
            box->setChecked(true);
            if (button == IDOK) Shot(w, "zentar_general_options");
            Click(w, button);
        });
        EXPECT_EQ(dlg.DoModal(), button);
        // After Cancel the member still has 0 although the box was ticked, so the tick reaches it
        // only through OK.
        EXPECT_EQ(dlg.m_showAdvanceTab, button == IDOK ? 1 : 0);
        // The default of 7 is a value the box cannot give: reading 7 means the entry is absent,
        // where a default of 0 would look the same as a stored 0.
        EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Application", "ShowAdvanceTab", 7, ini.c_str())),
                  button == IDOK ? 1 : 7);
    }
    // The command shows the same dialog with the stored value.
    auto doc = std::make_unique<ViewDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(doc->OnNewDocument());
    bool checked = false;
    // The OK round above left 1 in the INI file, so the box must now open ticked.
    WhenShown([&](QWidget* w) {
        checked = qobject_cast<QCheckBox*>(plat::FindControl(w, CGeneralOptionsDlg::IDC_SHOW_ADVANCE_TAB))->isChecked();
        Click(w, IDCANCEL);
    });
    EXPECT_TRUE(doc->OnCmdMsg(ZentarBaseDoc::ID_MENU_OPTIONS_GENERAL_KOR3, nullptr));
    EXPECT_TRUE(checked);
    // Takes the stored 1 away again so that it does not reach tests that run later.
    std::remove(ini.c_str());
}

// The motor selection comes from its own template with an empty list that it
// leaves to its caller; OK and Cancel (and Escape) end it with their answers.
TEST_F(ViewTest, MotorSelectionShowsItsEmptyListAndEndsWithTheButtonPressed) {
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        ZentarMotorSelDlg dlg(m_frame.get());
        WhenShown([&](QWidget* w) {
            EXPECT_EQ(w->windowTitle().toStdString(), "Motor Selection");
            auto* list = qobject_cast<QListWidget*>(plat::FindControl(w, ZentarMotorSelDlg::IDC_MOTOR_LIST));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->count(), 0);
            bool labelled = false;
            // One label with the word anywhere in its text is enough.
            for (QLabel* l : w->findChildren<QLabel*>()) labelled = labelled || l->text().contains("Motor");
            EXPECT_TRUE(labelled);
            if (button == IDOK) Shot(w, "zentar_motor_selection");
            Click(w, button);
        });
        EXPECT_EQ(dlg.DoModal(), button);
    }
}
