// The drive menu-parameter watch against a registry that records every
// device access: what goes to the drive, and that nothing does when the
// entry is wrong or the module refuses the selection.
#include "../platform/qt_app.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "tests/corelib/FakeRegistry.h"
#include "tests/registry/PrivateHome.h"
#include "trace/Utils.h"
#include "zentar/CMenuWatchDlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cstdlib>
#include <functional>
#include <set>

namespace {

// The function-local static is built on the first call and shared by later ones. SetUp calls it
// before asking for the ini path.
PrivateHome& Home() {
    static PrivateHome home("zentar_menuwatch");
    return home;
}

using M = CMenuWatchDlg;

// The module's RkMenu items as a drive behind it would answer them.
class MenuRegistry : public FakeRegistry {
public:
    // The path is read as group, item, index. Anything but an RkMenu item at index 0 gets E_FAIL
    // and leaves no trace in accesses. A matching access is recorded before the hook and before
    // the planned failure, so a refused read still counts as an access. An item no test has set
    // reads as 0, because operator[] inserts it.
    HRESULT ReadDirect(const RegistryIdType* at, TqlVariant& value, OnlineValueStorageEnum, int) override {
        if (at[0] != M::RID_RkMenu || at[2] != 0) return E_FAIL;
        accesses.push_back("read " + std::to_string(at[1]));
        if (duringAccess) duringAccess();
        if (failRead.count(at[1])) return E_FAIL;
        value = TqlVariant(static_cast<int>(device[at[1]]));
        return S_OK;
    }
    // Mirrors ReadDirect, with the same path check and the same order of record, hook and planned
    // failure. A refused write leaves both device and written alone. A successful one is stored,
    // so a later read of that item returns it.
    HRESULT WriteDirect(const RegistryIdType* at, TqlVariant& value, int) override {
        if (at[0] != M::RID_RkMenu || at[2] != 0) return E_FAIL;
        accesses.push_back("write " + std::to_string(at[1]));
        if (duringAccess) duringAccess();
        if (failWrite.count(at[1])) return E_FAIL;
        // The value goes through its text, so the number -23 arrives as "-23" and is stored as
        // -23.
        device[at[1]] = std::atol(value.GetText().c_str());
        written.push_back({at[1], device[at[1]]});
        return S_OK;
    }
    // Raw drive numbers by item id. Since a missing item reads as 0, a test that never sets
    // RID_ErrorStatus has a drive that reports no error.
    std::map<RegistryIdType, long> device;
    // Successful writes in order, with the value that was sent. Refused attempts appear only in
    // accesses.
    std::vector<std::pair<RegistryIdType, long>> written;
    std::vector<std::string> accesses;
    // Items whose read or write answers E_FAIL. The two sets are separate, so an item can fail in
    // one direction and still work in the other.
    std::set<RegistryIdType> failRead, failWrite;
    // Runs inside each access, where a real one keeps delivering the
    // window's events while it waits for the drive.
    std::function<void()> duringAccess;
};


// The fixture joins one dialog to one MenuRegistry. A test sets the drive's numbers, opens the
// dialog, fills the fields and calls a handler, then compares the registry's records and the
// collected message texts.
class MenuWatch : public testing::Test {
protected:
    void SetUp() override {
        TestApp();
        Home();
        ini = GetINIFileName();
        // The dialog keeps its last Menu.Parameter in this file, so an entry left by an earlier
        // test would show up in the next one.
        std::remove(ini.c_str());
        // Boxes are answered with OK at once and their texts kept, so no test waits for a user.
        // The answerer captures this, which is why TearDown must put the previous one back before
        // the fixture goes.
        previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    // A test that has already closed its dialog sets dlg to nullptr first, otherwise Close would
    // run a second time here. The ini file is removed after Close because closing writes the entry
    // to it.
    void TearDown() override {
        if (dlg) dlg->Close();
        plat::SetMessageBoxAnswerer(previous);
        std::remove(ini.c_str());
    }
    // The dialog is created with new and never deleted by the tests. They end it through Close or
    // through its window.
    M& Open() {
        dlg = new M(&reg, nullptr, nullptr);
        return *dlg;
    }
    // A control's object name is its id in decimal, which is how the tests find fields and
    // buttons. findChild gives null when there is no such child.
    QLineEdit* Edit(int id) { return dlg->Window()->findChild<QLineEdit*>(QString::number(id)); }
    // Without data the data field keeps what it already shows.
    void Enter(const char* menuParameter, const char* data = nullptr) {
        Edit(M::IDC_MENU_PARAMETER)->setText(menuParameter);
        if (data) Edit(M::IDC_DATA)->setText(data);
    }
    // Saves a picture of the window only when CALDX_SHOT_DIR is set, so a normal run writes no
    // images.
    void Shot(const char* name) {
        const char* dir = std::getenv("CALDX_SHOT_DIR");
        if (!dir) return;
        QDir().mkpath(dir);
        dlg->Window()->adjustSize();
        EXPECT_TRUE(dlg->Window()->grab().save(QString("%1/%2.png").arg(dir, name)));
    }

    MenuRegistry reg;
    M* dlg = nullptr;
    std::string ini;
    std::vector<std::string> boxes;
    plat::MessageBoxAnswerer previous;
};

TEST(MenuWatchParse, MenuAndParameterAreDigitsAroundOnePeriodEachBelowOneHundred) {
    struct Case {
        const char* text;
        bool ok;
        // After a range error the part out of range is expected as 0 and the other part keeps its
        // number: "100.1" gives menu 0 and parameter 1.
        short menu, parameter;
        const char* warning;
    };
    const Case cases[] = {
        {"1.21", true, 1, 21, ""},
        {"01.021", true, 1, 21, ""},
        {"0.0", true, 0, 0, ""},
        {"99.99", true, 99, 99, ""},
        {"121", false, 0, 0, "Must have a period between menu Id and parameter Id for Menu.Parameter:"},
        {"", false, 0, 0, "Only numbers with a period are accepted for Menu.Parameter:"},
        {"1.2a", false, 0, 0, "Only numbers with a period are accepted for Menu.Parameter:"},
        {"-1.2", false, 0, 0, "Only numbers with a period are accepted for Menu.Parameter:"},
        {"1.2.3", false, 0, 0, "Only numbers with a period are accepted for Menu.Parameter:"},
        {"100.1", false, 0, 1, "Range for Menu in Menu.Parameter: is 0 to 99"},
        {"1.100", false, 1, 0, "Range for Parameter in Menu.Parameter: is 0 to 99"},
        {"99999999999999999999.1", false, 0, 1, "Range for Menu in Menu.Parameter: is 0 to 99"},
    };
    for (const Case& c : cases) {
        // Starting from -1, which no row expects, shows whether Parse really stored a 0.
        short menu = -1, parameter = -1;
        std::string warnings;
        EXPECT_EQ(M::Parse(c.text, menu, parameter, warnings) != FALSE, c.ok) << c.text;
        // A substring search, because one entry can raise several warnings. The empty text of the
        // valid rows is found in any string, so those rows say nothing about the warnings.
        EXPECT_NE(warnings.find(c.warning), std::string::npos) << c.text << ": " << warnings;
        // The numbers are compared for valid entries and range errors only. After a format error
        // they are left open.
        if (c.ok || std::string(c.warning).find("Range") == 0) {
            EXPECT_EQ(menu, c.menu) << c.text;
            EXPECT_EQ(parameter, c.parameter) << c.text;
        }
    }
    short menu = 0, parameter = 0;
    std::string warnings;
    // The table looks only for the missing period in this entry. The same call must also give the
    // range warning, so both texts end up in one string.
    M::Parse("121", menu, parameter, warnings);
    EXPECT_NE(warnings.find("Range for Parameter in Menu.Parameter: is 0 to 99"), std::string::npos)
        << "121 is parameter 121 of menu 0: " << warnings;
}

TEST(MenuWatchParse, ValuesScaleByTheDrivesDecimalPlacesRoundingHalfAwayFromZero) {
    // Scaling divides by ten to the power of the decimals and keeps trailing zeros: -1500 with 3
    // places is "-1.500", not "-1.5".
    EXPECT_EQ(M::Scaled(-1500, 3), "-1.500");
    EXPECT_EQ(M::Scaled(1234, 2), "12.34");
    EXPECT_EQ(M::Scaled(7, 0), "7");
    struct Case {
        const char* text;
        int decimals;
        bool ok;
        long raw;
    };
    // With one decimal "2.25" is 22.5 and becomes 23, and "-2.25" becomes -23. "-1.5004" with
    // three is -1500.4 and becomes -1500. 2147483647, the largest signed 32-bit number, is still
    // taken, while 3000000000 is refused rather than wrapped.
    const Case cases[] = {{"-1.5004", 3, true, -1500}, {"2.25", 1, true, 23},   {"-2.25", 1, true, -23},
                          {" 12 ", 0, true, 12},       {"abc", 1, false, 0},    {"1.5x", 1, false, 0},
                          {"", 0, false, 0},           {"nan", 0, false, 0},    {"3000000000", 0, false, 0},
                          {"2147483647", 0, true, 2147483647}, {"1e300", 2, false, 0}};
    for (const Case& c : cases) {
        long raw = 0;
        EXPECT_EQ(M::Raw(c.text, c.decimals, raw) != FALSE, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(raw, c.raw) << c.text;
        }
    }
    // Code 0 gives an empty text, and a code without a text of its own falls back to one that
    // names the number.
    EXPECT_EQ(M::ErrorText(0), "");
    EXPECT_EQ(M::ErrorText(41), "Parameter does not exist");
    EXPECT_EQ(M::ErrorText(73), "Fast parameter initialization failure");
    EXPECT_EQ(M::ErrorText(7), "Unexpected error code: 7");
}

TEST_F(MenuWatch, ReadSelectsTheParameterThenShowsItsValueWithTheDrivesDecimals) {
    reg.device[M::RID_Value] = -1500;
    reg.device[M::RID_DriveDecimal] = 3;
    Open();
    Enter("1.21");
    dlg->OnRead();
    EXPECT_EQ(boxes.size(), 0u);
    // The selection comes first, menu then parameter. The 3 read from RID_DriveDecimal is then
    // written to RID_Decimal. Comparing the whole vector checks the order and also that a read
    // writes nothing else.
    const std::vector<std::pair<RegistryIdType, long>> expected = {
        {M::RID_MenuID, 1}, {M::RID_ParamID, 21}, {M::RID_Decimal, 3}};
    EXPECT_EQ(reg.written, expected);
    EXPECT_EQ(dlg->GetData(), "-1.500");
    EXPECT_TRUE(dlg->Window()->findChild<QPushButton*>(QString::number(M::IDC_READ))->isEnabled());
    Shot("zentar_menu_watch");
}

TEST_F(MenuWatch, WriteSendsTheScaledValueAndShowsTheDrivesRefusal) {
    reg.device[M::RID_DriveDecimal] = 1;
    reg.device[M::RID_ErrorStatus] = 44;
    Open();
    Enter("3.05", "-2.25");
    dlg->OnWrite();
    ASSERT_FALSE(reg.written.empty());
    // The value must be the last thing written, after the selection. With one decimal place
    // "-2.25" is -22.5, sent as -23.
    EXPECT_EQ(reg.written.back(), (std::pair<RegistryIdType, long>{M::RID_Value, -23}));
    // ASSERT rather than EXPECT, because the next line indexes boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error Accessing Rk Drive Menu.Parameter. Parameter value over Range");

    // A read the drive refuses shows no value for the parameter.
    boxes.clear();
    // The entry is still 3.05 and the data field was filled by Enter, so the empty text expected
    // below shows that a refused read clears the old value instead of leaving it beside the
    // parameter.
    reg.device[M::RID_ErrorStatus] = 7;
    reg.device[M::RID_Value] = 1234;
    dlg->OnRead();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error Accessing Rk Drive Menu.Parameter. Unexpected error code: 7");
    EXPECT_EQ(dlg->GetData(), "");
    // Nor does a read of the value that fails; one that succeeds shows it.
    boxes.clear();
    reg.device[M::RID_ErrorStatus] = 0;
    // Now the drive reports no error but the read of the value itself fails, which is a separate
    // way to end up without a value.
    reg.failRead.insert(M::RID_Value);
    dlg->OnRead();
    EXPECT_FALSE(boxes.empty());
    EXPECT_EQ(dlg->GetData(), "");
    reg.failRead.clear();
    boxes.clear();
    dlg->OnRead();
    EXPECT_TRUE(boxes.empty());
    // The raw 1234 with one decimal place.
    EXPECT_EQ(dlg->GetData(), "123.4");
}

TEST_F(MenuWatch, AWrongEntryOrARefusedSelectionStopsBeforeTheDriveIsTouched) {
    struct Case {
        const char* menuParameter;
        const char* data;
        RegistryIdType refused;  // 0: the module takes the selection
        const char* box;
        // The complete list of expected accesses, refused ones included. An empty list means the
        // registry was not touched at all.
        std::vector<std::string> accesses;
    };
    const std::string menuId = std::to_string(M::RID_MenuID), paramId = std::to_string(M::RID_ParamID);
    const Case cases[] = {
        {"121", "1", 0, "Must have a period", {}},
        {"1.x", "1", 0, "Only numbers with a period", {}},
        {"100.2", "1", 0, "Range for Menu", {}},
        {"1.2", "ten", 0, "Parameter Data: must be a number", {}},
        {"1.2", "1", M::RID_MenuID, "Internal Error: Failed to write RkMenu.MenuID.", {"write " + menuId}},
        {"1.2", "1", M::RID_ParamID, "Internal Error: Failed to write RkMenu.ParamID.",
         {"write " + menuId, "write " + paramId}},
    };
    Open();
    for (bool write : {false, true}) {
        for (const Case& c : cases) {
            // The data field matters only for a write, so the row with "ten" has nothing to refuse
            // in a read.
            if (!write && std::string(c.box).find("Parameter Data") == 0) continue;
            // The rows share one dialog and one registry, so the records and planned failures of
            // the previous row have to go first.
            reg.accesses.clear();
            reg.failWrite = {};
            if (c.refused) reg.failWrite.insert(c.refused);
            boxes.clear();
            Enter(c.menuParameter, c.data);
            write ? dlg->OnWrite() : dlg->OnRead();
            // When ParamID is refused, the menu write has already gone through and the list must
            // end with the parameter write: no decimals, value or error status after it.
            EXPECT_EQ(reg.accesses, c.accesses) << c.menuParameter << " " << c.data << (write ? " write" : " read");
            ASSERT_EQ(boxes.size(), 1u) << c.menuParameter;
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
            EXPECT_TRUE(dlg->Window()->findChild<QPushButton*>(QString::number(M::IDC_WRITE))->isEnabled());
        }
    }
}

TEST_F(MenuWatch, AWriteWithoutTheDrivesDecimalPlacesIsNotSent) {
    reg.failRead.insert(M::RID_DriveDecimal);
    Open();
    Enter("1.2", "5");
    dlg->OnWrite();
    // The selection may have been written by then, so only the value item is ruled out. Without
    // the decimal places "5" has no known raw number.
    for (const auto& [item, value] : reg.written) EXPECT_NE(item, M::RID_Value) << value;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Internal Error: Failed to read RkMenu.DriveDecimal.");
}

TEST_F(MenuWatch, TheLastMenuParameterSurvivesClosingTheDataStartsAtZero) {
    Open();
    Enter("4.17", "3.5");
    dlg->Close();
    // Keeps TearDown from closing this dialog again. Open then creates a second one, which has to
    // find the entry in the ini file.
    dlg = nullptr;
    EXPECT_EQ(plat::ProfileString("MenuWatch", "ID", "", ini), "4.17");
    Open();
    EXPECT_EQ(dlg->GetMenuParameter(), "4.17");
    EXPECT_EQ(dlg->GetData(), "0.0");
}

// The window closed (by its Exit button, its close box or Escape) while a
// read or write waits for the drive: the handler ends without touching the
// drive again and the window goes once it has returned.
TEST_F(MenuWatch, ClosingWhileAReadOrWriteWaitsEndsThatAccessThenTheWindowGoes) {
    struct Case {
        const char* button;
        int id;
        const char* how;
    };
    const Case cases[] = {{"read", M::IDC_READ, "exit"},  {"read", M::IDC_READ, "close box"},
                          {"read", M::IDC_READ, "escape"}, {"write", M::IDC_WRITE, "exit"},
                          {"write", M::IDC_WRITE, "close box"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " closed by " + c.how);
        reg.accesses.clear();
        reg.device[M::RID_DriveDecimal] = 1;
        Open();
        Enter("2.11", "1.5");
        // A QPointer turns null when its object is destroyed, so the checks below can tell a
        // hidden window from a deleted one.
        QPointer<QDialog> window = dlg->Window();
        const std::string how = c.how;
        reg.duringAccess = [&] {
            reg.duringAccess = nullptr;
            if (how == "exit") {
                window->findChild<QPushButton*>("2")->click();
            } else if (how == "close box") {
                window->close();
            } else {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // sendEvent delivers the key directly, so the window handles Escape while the
                // access is still in progress.
                QCoreApplication::sendEvent(window, &esc);
            }
        };
        // click runs the handler before it returns. Its first registry access calls the hook,
        // which closes the window in the middle of the handler.
        window->findChild<QPushButton*>(QString::number(c.id))->click();
        dlg = nullptr;
        // Only the access during which the window closed is recorded. A second one would mean the
        // handler went on to the drive.
        EXPECT_EQ(reg.accesses.size(), 1u);
        EXPECT_TRUE(window && window->isHidden());
        // No event loop runs here, so a deferred delete has to be delivered by hand. Before this
        // line the window must still exist, hidden; after it, it must be gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(boxes.empty());
    }
}

}  // namespace
