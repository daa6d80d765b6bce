// The find dialog and the upload-all dialog, offscreen, over a scanner whose
// records the test sets.
#include "Env.h"
#include "QtApp.h"
#include "drivelink/DriveScanFindDlg.h"
#include "drivelink/UploadAllDlg.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace dltest;

namespace {

// Lets a test write scan results straight into the scanner, so a dialog sees devices appear and
// vanish without a scan being started by the test.
class TestScanner : public CDriveScan {
public:
    void Put(UINT address, const DevInfo& identity) {
        tagDeviceInfo rec;
        rec.address = address;
        rec.present = 1;
        rec.identity = identity;
        // The address is kept in the record and again in the identity. Accepted() and Refused()
        // carry none, so it has to be filled in for each device.
        rec.identity.m_nAddress = address;
        _StoreRecord(address, rec);
    }
    // A device is removed by storing a fresh record over it with only the address filled in, so it
    // is no longer marked present.
    void Remove(UINT address) {
        tagDeviceInfo rec;
        rec.address = address;
        _StoreRecord(address, rec);
    }
    void FirstPassDone() { _SetInitialScanComplete(1); }
};

// The two share group and subgroup and differ in product ID and option. Kind ignores the address,
// so one Accepted() in a dialog's list covers devices at every address.
DevInfo Accepted() { return DevInfo(1, 4, 3, 9, 0, 0); }
DevInfo Refused() { return DevInfo(1, 4, 5, 0, 0, 0); }

struct DialogTest : ::testing::Test {
    // A base constructor finishes before the members of a derived fixture are built, so App() and
    // the node limit of 12 are in place before UploadTest creates its dialog.
    DialogTest() {
        App();
        env.Set("Modbus", "MaxNode", "12");
    }
    HomeEnv env;
    // Answers message boxes with OK and records them, so a test can check their text and help ID
    // without waiting for a user.
    plat::ScopedMessageBoxAnswer answer{IDOK};
};

TEST_F(DialogTest, FindDialogGreysRefusedKindsAndNeverReturnsThem) {
    TestScanner scan;
    scan.Put(2, Accepted());
    scan.Put(3, Refused());
    DriveScanFindDlg dlg(scan, {Accepted()}, nullptr);
    ASSERT_NE(dlg.Window(), nullptr);
    EXPECT_EQ(dlg.Window()->windowTitle(), "Available Devices");
    EXPECT_EQ(dlg.Initialize(), 1);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.List()->TabStops(), (std::vector<int>{0, 15, 72, 181, 224}));
    QListWidget* list = dlg.List()->Widget();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().left(2), "\t2");
    EXPECT_EQ(list->item(1)->text().left(2), "\t3");  // drawn without its "!"
    EXPECT_NE(list->item(1)->foreground(), list->item(0)->foreground());
    // The row text starts with "!" for a refused kind. The mark is taken off for display, where
    // the colour shows the refusal instead.
    EXPECT_EQ(dlg.RowText(scan.GetDevices()[3].identity)[0], '!');
    // Both rows are selected on purpose: the refused device has to be filtered out of the result
    // even when its row is selected.
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    dlg.OnOK();
    // The 99 shows that GetSelections replaces the contents of the vector rather than adding to
    // them.
    std::vector<DWORD> picked{99};
    dlg.GetSelections(&picked);
    EXPECT_EQ(picked, std::vector<DWORD>{2});
}

TEST_F(DialogTest, FindDialogRefreshKeepsSelectionAndDropsGoneDevices) {
    TestScanner scan;
    scan.Put(2, Accepted());
    scan.Put(4, Accepted());
    DriveScanFindDlg dlg(scan, {Accepted()}, nullptr);
    dlg.OnInitDialog();
    QListWidget* list = dlg.List()->Widget();
    ASSERT_EQ(list->count(), 2);
    // Row 1 is address 4. Once address 2 has gone it becomes row 0, so the selection must be
    // carried over by address and not by row number.
    list->item(1)->setSelected(true);
    DevInfo newer = Accepted();
    // The last two digits are the decimals: 10700 is shown as "v107.00", and 106 below as "v1.06".
    newer.SetFirmwareRevBase(10700);
    scan.Put(4, newer);
    scan.Remove(2);
    // Called directly so that the refresh happens at a known moment instead of after a timer
    // interval.
    dlg.OnTimer();
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_TRUE(list->item(0)->text().contains("v107.00"));
    // The revision column of a drive with an option revision.
    DevInfo opt = Accepted();
    opt.SetFirmwareRevBase(106);
    opt.SetFirmwareRevOption(305);
    opt.m_nAddress = 9;
    // "v1.06" is five characters long, so starting five before the last tab yields both revision
    // columns. Option revision 305 is shown as "C5".
    EXPECT_EQ(dlg.RowText(opt).substr(dlg.RowText(opt).rfind('\t') - 5), "v1.06\tC5");
}

// The order of the members matters: dlg's initializer wraps scan in the unique_ptr that it passes
// on. The dialog side then owns the scanner, so scan is only a borrowed pointer and must not be
// deleted here.
struct UploadTest : DialogTest {
    TestScanner* scan = new TestScanner;
    UploadAllDlg dlg{{Accepted()}, nullptr, std::unique_ptr<CDriveScan>(scan)};
    QLineEdit* Edit() { return qobject_cast<QLineEdit*>(plat::FindControl(dlg.Window(), UploadAllDlg::IDC_ADDRESS)); }
    QPushButton* Ok() { return qobject_cast<QPushButton*>(plat::FindControl(dlg.Window(), IDOK)); }
    QRadioButton* Selected() {
        return qobject_cast<QRadioButton*>(plat::FindControl(dlg.Window(), UploadAllDlg::IDC_SELECTED));
    }
    void Type(const char* text) {
        // The radio button comes first so that OK goes by the typed text and not by "All Drives".
        // A click also runs the handlers that a user's click would.
        Selected()->click();
        Edit()->setText(text);
    }
};

TEST_F(UploadTest, SelectedAddressesPresentAndAcceptedEndTheDialog) {
    ASSERT_NE(dlg.Window(), nullptr);
    EXPECT_EQ(dlg.Window()->windowTitle(), "Upload Drive Configuration");
    scan->Put(2, Accepted());
    scan->Put(7, Accepted());
    scan->FirstPassDone();
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.IsAllDrives(), 1);
    Type("2, 7");
    Ok()->click();
    EXPECT_TRUE(dlg.Accepted());
    std::vector<DWORD> out;
    dlg.GetAddresses(&out, 0);
    EXPECT_EQ(out, (std::vector<DWORD>{2, 7}));
    // The second call reuses a vector that already holds two addresses and must leave two, not
    // four.
    dlg.GetAddresses(&out, 1);
    EXPECT_EQ(out, (std::vector<DWORD>{2, 7}));
    EXPECT_TRUE(answer.Shown().empty());
    DevInfo info;
    EXPECT_EQ(dlg.GetDeviceInfo(7, info), 1);
    EXPECT_EQ(info.GetProductID(), 3);
    // Address 13 lies above the configured limit of 12, which is reported by an exception and not
    // by a return value.
    EXPECT_THROW(dlg.GetDeviceInfo(13, info), std::invalid_argument);
}

// Both ends of the range belong to it, and 12, equal to the limit, is still allowed.
TEST_F(UploadTest, RangeMeansEveryAddressBetween) {
    for (UINT a = 5; a <= 12; ++a) scan->Put(a, Accepted());
    scan->FirstPassDone();
    dlg.OnInitDialog();
    Type("5-12");
    Ok()->click();
    EXPECT_TRUE(dlg.Accepted());
    std::vector<DWORD> out;
    dlg.GetAddresses(&out, 0);
    EXPECT_EQ(out, (std::vector<DWORD>{5, 6, 7, 8, 9, 10, 11, 12}));
}

// The good address 2 does not save "2,13", and the huge range must stop at the limit with a single
// message instead of one per address. The dialog stays open after each refusal, so the next case
// uses the same one.
TEST_F(UploadTest, BadAddressesKeepTheDialogOpen) {
    scan->Put(2, Accepted());
    scan->FirstPassDone();
    dlg.OnInitDialog();
    struct Case {
        const char* text;
        const char* shown;
        UINT help;
    } cases[] = {{"2,13", "Address 13 exceeds the maximum configured node address (12).", 14130},
                 {"3", "The specified device is not available.", 14148},
                 {"1-99999999", "exceeds the maximum configured node address (12).", 14130}};
    for (const Case& c : cases) {
        size_t before = answer.Shown().size();
        Type(c.text);
        Ok()->click();
        EXPECT_FALSE(dlg.Accepted()) << c.text;
        ASSERT_EQ(answer.Shown().size(), before + 1) << c.text;
        EXPECT_NE(answer.Shown().back().text.find(c.shown), std::string::npos) << answer.Shown().back().text;
        EXPECT_EQ(answer.Shown().back().helpId, c.help);
    }
}

// Devices of no accepted kind are refused as the find dialog refuses them:
// a typed one keeps the dialog open, "All Drives" reports each and leaves
// them out of the addresses.
TEST_F(UploadTest, DevicesOfNoAcceptedKindAreNotSupported) {
    scan->Put(2, Accepted());
    scan->Put(3, Refused());
    scan->Put(5, Refused());
    scan->FirstPassDone();
    dlg.OnInitDialog();
    Type("2,3");
    Ok()->click();
    EXPECT_FALSE(dlg.Accepted());
    // Only the typed address 3 is reported. Address 5 is just as unsupported but was not asked
    // for.
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_EQ(answer.Shown()[0].text.find("The device at address 3 is not supported."), 0u) << answer.Shown()[0].text;
    EXPECT_EQ(answer.Shown()[0].helpId, 14086u);

    qobject_cast<QRadioButton*>(plat::FindControl(dlg.Window(), UploadAllDlg::IDC_ALL))->click();
    Ok()->click();
    EXPECT_TRUE(dlg.Accepted());
    // Two more boxes follow the first, one for each refused device in order of address, and the
    // dialog still ends because address 2 remains.
    ASSERT_EQ(answer.Shown().size(), 3u);
    EXPECT_EQ(answer.Shown()[1].text.find("The device at address 3 is not supported."), 0u);
    EXPECT_EQ(answer.Shown()[2].text.find("The device at address 5 is not supported."), 0u);
    std::vector<DWORD> out;
    dlg.GetAddresses(&out, 1);
    EXPECT_EQ(out, std::vector<DWORD>{2});
}

// No first pass has been reported here, so "All Drives" cannot yet know its devices and OK stays
// disabled. Typed addresses do not need the complete pass, so choosing them enables OK at once,
// and going back disables it again.
TEST_F(UploadTest, OkWaitsForTheFirstPassUnlessDrivesAreTyped) {
    dlg.OnInitDialog();
    EXPECT_FALSE(Ok()->isEnabled());
    EXPECT_EQ(Ok()->text(), "Scanning");
    Selected()->click();
    EXPECT_TRUE(Ok()->isEnabled());
    EXPECT_EQ(Ok()->text(), "OK");
    qobject_cast<QRadioButton*>(plat::FindControl(dlg.Window(), UploadAllDlg::IDC_ALL))->click();
    EXPECT_FALSE(Ok()->isEnabled());
    // The scanner's notice of a complete first pass arrives as a posted message.
    dlg.OnInitDialog();
    // A notice with 3 as its first argument does not complete the pass; the one with 0 does.
    dlg.OnScanChange(3, 0);
    EXPECT_FALSE(Ok()->isEnabled());
    dlg.OnScanChange(0, 0);
    EXPECT_TRUE(Ok()->isEnabled());
    EXPECT_EQ(Ok()->text(), "OK");
}

// An empty address text is accepted as no drives, not refused as bad input. The vector starts with
// a 1 to show that it is emptied.
TEST_F(UploadTest, EmptySelectionEndsWithNoAddresses) {
    scan->FirstPassDone();
    dlg.OnInitDialog();
    Type("");
    Ok()->click();
    EXPECT_TRUE(dlg.Accepted());
    std::vector<DWORD> out{1};
    dlg.GetAddresses(&out, 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(dlg.IsOnlyOneDeviceAttached(), 0);
}

TEST_F(UploadTest, InitializeWithoutSettingsWarns) {
    EXPECT_EQ(dlg.Initialize(), 0);
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_NE(answer.Shown()[0].text.find("You need to configure your communications before you continue."),
              std::string::npos);
    // With port and baud rate set, Initialize gets past the first warning. The port is mapped to a
    // path that does not exist, so opening it fails and the second box reports a hardware error.
    env.Set("Serial", "Port", "43");
    env.Set("Serial", "Baud Rate", "19200");
    plat::MapComPort(43, env.File("missing-port"));
    EXPECT_EQ(dlg.Initialize(), 0);
    ASSERT_EQ(answer.Shown().size(), 2u);
    EXPECT_NE(answer.Shown()[1].text.find("Serial port error."), std::string::npos);
    EXPECT_NE(answer.Shown()[1].text.find("The hardware is not available"), std::string::npos);
    EXPECT_EQ(answer.Shown()[1].helpId, 14174u);
}

TEST_F(UploadTest, OneChosenAddressIsWrittenIntoTheEdit) {
    // The addresses and the title are set before OnInitDialog, which has to carry the address into
    // the edit and switch from the default "All Drives" to the selected drives.
    dlg.SetAddresses({4});
    dlg.SetWindowTitle("Upload these");
    dlg.OnInitDialog();
    EXPECT_EQ(Edit()->text(), "4");
    EXPECT_TRUE(Selected()->isChecked());
    EXPECT_EQ(dlg.Window()->windowTitle(), "Upload these");
}

}  // namespace
