// The program as `scripts/run --sim` starts it: that script starts the
// simulated device and then this program in place of the program itself
// (CALDX_RUN_PROGRAM), handing it the device's Modbus TCP port and serial line
// in the environment only. As a user does, a new Kor-3 project's device
// scanner finds the device at 127.0.0.1, on the port handed over, and on COM1,
// the line handed over, with nothing of either stored in the user's settings;
// given the drive's Modbus Id on its Setup page, Download sends the project to
// the drive the scanner finds, and a second new project's Upload brings it
// back. Nothing here speaks to the simulated device but the program.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "fwupgrade/FlashUpgradeDlg.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/sim/SimDevice.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ProjectPrograms.h"
#include "tests/caldx/UserHands.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "zentar/ScanRangeDlg.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <unistd.h>

using namespace aft;
using namespace roundtrip;

namespace {

constexpr UINT kDownload = 14014;
constexpr UINT kDisconnect = 14012;
constexpr UINT kUpload = 14440;
constexpr UINT kScanner = ZentarBaseDoc::ID_SCANNER;
constexpr UINT kKor3Template = 3290;

class SimRun : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        GetINIFileName(ini);
        // Only the simulated line among the serial ports; its scans answer fast.
        for (int port = 2; port <= 8; ++port) Ini("Scanner", ("Scan COM" + std::to_string(port)).c_str(), "0");
        Ini("Scanner", "Scan COM256", "0");
        Ini("Scanner", "Comm_Timeout", "200");
        Ini("Scanner", "TCP_Timeout", "1000");
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            // The drive's non-volatile values stay where they are.
            if (r.text.find("upload the NVM values") != std::string::npos) return IDNO;
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
    }
    void TearDown() override { plat::SetMessageBoxAnswerer(m_previous); }
    void Ini(const char* section, const char* key, const std::string& value) {
        WritePrivateProfileString(section, key, value.c_str(), ini.c_str());
    }
    // The rows the open scanner dialog lists once it lists every path wanted
    // (path, then id), then its OK.
    void ScanFor(std::set<std::string> wanted, const ScanRangeDlg::Ranges* enter) {
        QTimer::singleShot(0, [this, wanted, enter] {
            QWidget* dlg = nullptr;
            MbScanListView* list = nullptr;
            ASSERT_TRUE(ProcessUntil([&] {
                dlg = QApplication::activeModalWidget();
                list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, ScanRangeDlg::IDC_LIST)) : nullptr;
                return list != nullptr;
            }));
            if (enter) {
                auto type = [&](int id, int value) {
                    auto* e = qobject_cast<QLineEdit*>(plat::FindControl(dlg, id));
                    ASSERT_NE(e, nullptr) << id;
                    e->setText(QString::number(value));
                    emit e->editingFinished();
                };
                type(ScanRangeDlg::IDC_START_A, enter->startA);
                type(ScanRangeDlg::IDC_START_B, enter->startB);
                type(ScanRangeDlg::IDC_START_C, enter->startC);
                type(ScanRangeDlg::IDC_START_D, enter->startD);
                type(ScanRangeDlg::IDC_END_D, enter->endD);
                type(ScanRangeDlg::IDC_MB_START, enter->mbStart);
                type(ScanRangeDlg::IDC_MB_END, enter->mbEnd);
                qobject_cast<QAbstractButton*>(plat::FindControl(dlg, ScanRangeDlg::IDC_GO))->click();
            }
            scannerTitle = dlg->windowTitle().toStdString();
            auto listed = [&] {
                found.clear();
                for (int i = 0; i < list->GetItemCount(); ++i)
                    if (!list->GetItemText(i, 2).empty())
                        found.insert(list->GetItemText(i, 0) + " " + list->GetItemText(i, 1));
                for (const std::string& w : wanted)
                    if (!found.count(w)) return false;
                return true;
            };
            EXPECT_TRUE(ProcessUntil(listed)) << "found " << found.size();
            if (list->GetItemCount() > 0) list->topLevelItem(0)->setSelected(true);
            if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDOK))) ok->click();
        });
    }
    // The drive's Modbus address, typed where a user types it: the Modbus Id
    // field of the project's Setup page.
    static void TypeModbusId(ZentarBaseDoc* doc) {
        auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
        QLineEdit* id = hands::Field(view, QStringLiteral("Modbus Id"));
        ASSERT_NE(id, nullptr);
        hands::Type(id, QStringLiteral("1"));
        EXPECT_EQ(id->text(), QStringLiteral("1"));
    }
    std::string AllBoxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }

    TempHome home;
    std::string ini;
    std::vector<std::string> boxes;
    std::string scannerTitle;
    std::set<std::string> found;
    plat::MessageBoxAnswerer m_previous;
};

TEST_F(SimRun, TheScannerFindsTheDeviceOnThePortAndLineHandedOver) {
    // What scripts/run --sim hands the program, and nothing of it stored.
    const char* port = std::getenv("CALDX_TCP_PORT");
    const char* line = std::getenv("CALDX_COM1");
    ASSERT_NE(port, nullptr) << "start this program through scripts/run --sim";
    ASSERT_NE(line, nullptr);
    EXPECT_NE(std::string(port), "502");

    AServerApp::Environment env;
    env.instanceName = "CaldxSimRun-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    QdMultiDocTemplate* kor3 = FindTemplate(app, kKor3Template);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(made, nullptr);

    // The device scanner, with the device's address entered: the device
    // answers at 127.0.0.1 on the port handed over and on the serial line.
    const ScanRangeDlg::Ranges localhost{127, 0, 0, 1, 0, 1, 1, 1};
    ScanFor({"127.0.0.1 1", "COM 1: 1"}, &localhost);
    app.Frame()->SendCommand(kScanner);
    EXPECT_EQ(scannerTitle, "Device Scanner");
    EXPECT_EQ(found.count("127.0.0.1 1"), 1u) << AllBoxes();
    EXPECT_EQ(found.count("COM 1: 1"), 1u) << AllBoxes();
    EXPECT_EQ(GetPrivateProfileInt("TCP", "Port", 0, ini.c_str()), 0u);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    // The transfers go over the serial line alone.
    Ini("Scanner", "Scan Ethernet", "0");

    // The drive's Modbus address, typed on the Setup page; a user program.
    ASSERT_NO_FATAL_FAILURE(TypeModbusId(made));
    ASSERT_EQ(made->GetCoRegistry()._CreateProgramInstances(0x500A, 1), S_OK);
    ScanFor({"COM 1: 1"}, nullptr);
    app.Frame()->SendCommand(kDownload);
    EXPECT_EQ(scannerTitle, "Download to Device ID 1");
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_OK) << AllBoxes();
    app.Frame()->SendCommand(kDisconnect);
    EXPECT_FALSE(made->IsConnected());

    // A second new project at the drive's address takes the drive's project.
    ZentarBaseDoc* copy = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypeModbusId(copy));
    ASSERT_NE(Programs(copy->GetCoRegistry()), Programs(made->GetCoRegistry()));
    ScanFor({"COM 1: 1"}, nullptr);
    app.Frame()->SendCommand(kUpload);
    EXPECT_EQ(scannerTitle, "Upload from Device ID 1");
    EXPECT_EQ(Programs(copy->GetCoRegistry()), Programs(made->GetCoRegistry())) << AllBoxes();

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

// The file a user picks in the open file dialog that comes up next: the path
// pasted into its file name field and Open clicked.
void PickFileWhenAsked(const std::string& path) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        auto* field = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(field, nullptr);
        if (!field) return dlg->reject();
        field->setFocus();
        QGuiApplication::clipboard()->setText(QString::fromStdString(path));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        auto* buttons = dlg->findChild<QDialogButtonBox*>();
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        EXPECT_TRUE(open && open->isEnabled());
        if (!open || !open->isEnabled()) return dlg->reject();
        QTest::mouseClick(open, Qt::LeftButton);
    });
    timer->start();
}

// A new Kor-3 project has no Modbus address of its drive yet. Path Change
// takes the drive the scanner finds on COM1; Reconnect then asks for the
// drive in a scanner that names no address (it said "Device ID 0", an
// address no drive has) and offers the address of the drive picked.
TEST_F(SimRun, ReconnectOfAProjectWithoutAnAddressNamesNone) {
    Ini("Scanner", "Scan Ethernet", "0");
    AServerApp::Environment env;
    env.instanceName = "CaldxSimRunReconnect-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    QdMultiDocTemplate* kor3 = FindTemplate(app, kKor3Template);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(made, nullptr);

    // The project's window in use: its Setup page shown.
    auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));

    ScanFor({"COM 1: 1"}, nullptr);
    ASSERT_TRUE(menus::Choose(app.Frame(), "&Device", "Pat&h Change"));
    EXPECT_EQ(scannerTitle, "Change Path");
    ASSERT_FALSE(made->IsConnected());

    scannerTitle.clear();
    boxes.clear();
    ScanFor({"COM 1: 1"}, nullptr);
    ASSERT_TRUE(menus::Choose(app.Frame(), "&Device", "Re&connect"));
    EXPECT_EQ(scannerTitle, "Reconnect: choose the drive (the project has no Modbus address yet)") << AllBoxes();
    EXPECT_NE(AllBoxes().find("Use 1, the address of the drive found?"), std::string::npos) << AllBoxes();

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

// Tools > Program Flash as a user upgrades the drive scripts/run --sim
// started: the dialog finds the drive on the serial line, Select File takes
// the firmware image made for it (its name holds a space and an umlaut),
// the drive's row is chosen and Upgrade
// sends the image. Abort in the progress window stops the transfer (the
// drive keeps its revision); Upgrade again runs to its end: the drive then
// runs the image's revision, and the dialog's list shows it.
TEST_F(SimRun, ProgramFlashUpgradesTheDriveOnTheSerialLine) {
    const char* src = std::getenv("CALDX_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    ASSERT_NE(std::getenv("CALDX_SIM_CONTROL"), nullptr) << "start this program through scripts/run --sim";
    SimDevice drive(SimDevice::Running{std::atoi(std::getenv("CALDX_SIM_CONTROL")), std::atoi(std::getenv("CALDX_TCP_PORT"))});
    ASSERT_TRUE(drive.Ok());
    // The module's firmware revision as the drive reports it ("B2", then "B3").
    const std::string revision = R"({"cmd":"regdev_get","path":[20514,8513]})";
    ASSERT_NE(drive.Command(revision).find("\"4232\""), std::string::npos) << drive.Command(revision);
    // A name as a user gives it, with a space and a letter beyond ASCII.
    const std::string image = home.File("k\xc3\xb6r3 B3.fsh");
    std::filesystem::copy_file(std::string(src) + "/tests/fixtures/fwimage/fmt4_sim_kor3_B3.fsh", image);
    Ini("Scanner", "Scan Ethernet", "0");

    AServerApp::Environment env;
    env.instanceName = "CaldxSimRunFlash-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));

    std::string shown, aborted, revisionAfterAbort;
    bool walked = false;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = nullptr;
        MbScanListView* list = nullptr;
        int row = -1;
        // However the walk ends, the dialog's Exit closes it.
        struct Leave {
            std::function<void()> exit;
            ~Leave() { exit(); }
        } leave{[] {
            QWidget* open = QApplication::activeModalWidget();
            auto* exit = open ? qobject_cast<QAbstractButton*>(plat::FindControl(open, FlashUpgradeDlg::IDC_EXIT)) : nullptr;
            if (exit) exit->click();
        }};
        auto drivesRow = [&] {
            for (int i = 0; list && i < list->GetItemCount(); ++i)
                if (list->GetItemText(i, 0) == "COM 1:" && list->GetItemText(i, 1) == "1") return i;
            return -1;
        };
        ASSERT_TRUE(ProcessUntil([&] {
            dlg = QApplication::activeModalWidget();
            list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, FlashUpgradeDlg::IDC_LIST)) : nullptr;
            return (row = drivesRow()) >= 0;
        }));
        auto button = [&](int id) { return qobject_cast<QAbstractButton*>(plat::FindControl(dlg, id)); };
        ASSERT_NE(button(FlashUpgradeDlg::IDC_SELECT_FILE), nullptr);
        PickFileWhenAsked(image);
        QTest::mouseClick(button(FlashUpgradeDlg::IDC_SELECT_FILE), Qt::LeftButton);
        ASSERT_GE(row = drivesRow(), 0);
        list->topLevelItem(row)->setSelected(true);
        ASSERT_TRUE(ProcessUntil([&] { return button(FlashUpgradeDlg::IDC_UPGRADE)->isEnabled(); }))
            << "the drive's row was not offered for the image";
        // Abort, pressed as soon as the progress window offers it, and Yes:
        // the image's one application stops travelling, the drive keeps the
        // firmware it runs, and the user is told the upgrade was cancelled.
        bool pressed = false;
        QTimer hand;
        hand.setInterval(20);
        QObject::connect(&hand, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* abort = w->isVisible() ? qobject_cast<QAbstractButton*>(plat::FindControl(w, 30002)) : nullptr;
                    abort && !pressed) {
                    pressed = true;
                    QTest::mouseClick(abort, Qt::LeftButton);
                }
        });
        hand.start();
        boxes.clear();
        QTest::mouseClick(button(FlashUpgradeDlg::IDC_UPGRADE), Qt::LeftButton);
        hand.stop();
        EXPECT_TRUE(pressed);
        aborted = AllBoxes();
        revisionAfterAbort = drive.Command(revision);
        // The drive chosen again, and Upgrade let run.
        ASSERT_TRUE(ProcessUntil([&] {
            if ((row = drivesRow()) < 0) return false;
            list->topLevelItem(row)->setSelected(true);
            return button(FlashUpgradeDlg::IDC_UPGRADE)->isEnabled();
        })) << "the drive's row was not offered again";
        boxes.clear();
        QTest::mouseClick(button(FlashUpgradeDlg::IDC_UPGRADE), Qt::LeftButton);
        shown = AllBoxes();
        // The drive's row shows the revision it now runs once the scan found it again.
        EXPECT_TRUE(ProcessUntil([&] {
            const int r = drivesRow();
            for (int c = 2; r >= 0 && c < list->columnCount(); ++c)
                if (list->GetItemText(r, c).find("B3") != std::string::npos) return true;
            return false;
        })) << "the list does not show the new revision";
        walked = true;
    });
    ASSERT_TRUE(menus::Choose(app.Frame(), "&Tools", "Program Flas&h"));
    EXPECT_TRUE(walked);
    EXPECT_EQ(aborted, "[Do you want to abort this transfer?]\n[Operation canceled.]\n");
    EXPECT_NE(revisionAfterAbort.find("\"4232\""), std::string::npos) << revisionAfterAbort;
    EXPECT_EQ(shown, "[Upgrade complete.  ]\n");
    EXPECT_NE(drive.Command(revision).find("\"4233\""), std::string::npos) << drive.Command(revision);

    app.ExitInstance();
    delete app.Frame();
}

// Tools > Program Flash finds the drive twice, on COM1 and at 127.0.0.1,
// and the image made for it is chosen: the list takes the drive's row on its
// serial port only, and Flash Info says the same of each row. The page of the
// row at 127.0.0.1 says NOT FLASHABLE and why, where it said CAN BE FLASHED
// of a row the list refuses.
TEST_F(SimRun, ProgramFlashInformationJudgesEachRowAsTheListDoes) {
    const char* src = std::getenv("CALDX_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    const std::string image = home.File("kor3 info.fsh");
    std::filesystem::copy_file(std::string(src) + "/tests/fixtures/fwimage/fmt4_sim_kor3_B3.fsh", image);
    // The upgrade's scan reaches the drive at 127.0.0.1 as well as on COM1.
    const std::pair<const char*, const char*> ranges[] = {{"Scan Ethernet", "1"},  {"EthStartAddrA", "127"},
                                                          {"EthStartAddrB", "0"},  {"EthStartAddrC", "0"},
                                                          {"EthStartAddrD", "1"}, {"EthEndAddrD", "1"}};
    for (const auto& [key, value] : ranges) Ini("Scanner", key, value);

    AServerApp::Environment env;
    env.instanceName = "CaldxSimRunFlashInfo-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));

    // Each row's address and the text of its Flash Info page.
    std::vector<std::pair<std::string, std::string>> pages;
    std::vector<std::string> tabs;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = nullptr;
        MbScanListView* list = nullptr;
        struct Leave {
            std::function<void()> exit;
            ~Leave() { exit(); }
        } leave{[] {
            QWidget* open = QApplication::activeModalWidget();
            auto* exit = open ? qobject_cast<QAbstractButton*>(plat::FindControl(open, FlashUpgradeDlg::IDC_EXIT)) : nullptr;
            if (exit) exit->click();
        }};
        auto listed = [&] {
            std::set<std::string> rows;
            for (int i = 0; list && i < list->GetItemCount(); ++i)
                if (list->GetItemText(i, 1) == "1") rows.insert(list->GetItemText(i, 0));
            return rows.count("COM 1:") && rows.count("127.0.0.1");
        };
        ASSERT_TRUE(ProcessUntil([&] {
            dlg = QApplication::activeModalWidget();
            list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, FlashUpgradeDlg::IDC_LIST)) : nullptr;
            return listed();
        })) << "the drive was not listed on both paths";
        auto button = [&](int id) { return qobject_cast<QAbstractButton*>(plat::FindControl(dlg, id)); };
        PickFileWhenAsked(image);
        QTest::mouseClick(button(FlashUpgradeDlg::IDC_SELECT_FILE), Qt::LeftButton);
        // Stop Scan: the rows stay as they are while their pages are read.
        QTest::mouseClick(button(FlashUpgradeDlg::IDC_GO), Qt::LeftButton);
        ASSERT_TRUE(listed());
        std::vector<std::string> addresses;
        for (int i = 0; i < list->GetItemCount(); ++i) addresses.push_back(list->GetItemText(i, 0));
        // Flash Info: every tab clicked and its page read, then Dismiss.
        bool read = false;
        QTimer::singleShot(0, [&] {
            QWidget* info = nullptr;
            QTabBar* bar = nullptr;
            ASSERT_TRUE(ProcessUntil([&] {
                info = QApplication::activeModalWidget();
                bar = info && info != dlg ? info->findChild<QTabBar*>() : nullptr;
                return bar != nullptr;
            }));
            auto* html = info->findChild<QTextBrowser*>();
            ASSERT_NE(html, nullptr);
            for (int t = 0; t < bar->count(); ++t) {
                tabs.push_back(bar->tabText(t).toStdString());
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(t).center());
                if (t > 0 && static_cast<size_t>(t - 1) < addresses.size())
                    pages.emplace_back(addresses[t - 1], html->toPlainText().toStdString());
            }
            read = true;
            for (QAbstractButton* b : info->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("&Dismiss")) b->click();
        });
        QTest::mouseClick(button(FlashUpgradeDlg::IDC_FLASH_INFO), Qt::LeftButton);
        EXPECT_TRUE(read);
        EXPECT_FALSE(QApplication::activeModalWidget() != dlg) << "the information stayed open";
    });
    ASSERT_TRUE(menus::Choose(app.Frame(), "&Tools", "Program Flas&h"));
    for (const auto& [key, value] : ranges) WritePrivateProfileString("Scanner", key, nullptr, ini.c_str());
    Ini("Scanner", "Scan Ethernet", "0");

    EXPECT_EQ(tabs, (std::vector<std::string>{"Main", "Address 1", "Address 1"}));
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& [address, page] : pages) {
        SCOPED_TRACE(address);
        if (address == "COM 1:") {
            EXPECT_NE(page.find("CAN BE FLASHED"), std::string::npos) << page;
        } else {
            EXPECT_EQ(address, "127.0.0.1");
            EXPECT_EQ(page.find("CAN BE FLASHED"), std::string::npos) << page;
            EXPECT_NE(page.find("NOT FLASHABLE"), std::string::npos) << page;
            EXPECT_NE(page.find("This device is upgraded over its serial port only: choose it in the list on its COM port."),
                      std::string::npos)
                << page;
        }
    }

    app.ExitInstance();
    delete app.Frame();
}

// Tools > Program Flash while a project is online over COM1: the project
// holds the port, so the upgrade's scanner cannot reach the drive there. The
// user is told which port and which project, and the upgrade does not open
// (it would only say again that the port cannot be opened); a second
// project's scanner, closed with OK and no drive found, names it too. Once
// the project is disconnected, the dialog lists the drive on COM1 and
// nothing is said.
TEST_F(SimRun, ProgramFlashNamesTheProjectThatHoldsTheSerialPort) {
    Ini("Scanner", "Scan Ethernet", "0");
    AServerApp::Environment env;
    env.instanceName = "CaldxSimRunHeld-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    QdMultiDocTemplate* kor3 = FindTemplate(app, kKor3Template);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(made, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypeModbusId(made));
    ScanFor({"COM 1: 1"}, nullptr);
    ASSERT_TRUE(menus::Choose(app.Frame(), "&Device", "Down&load"));
    ASSERT_TRUE(made->IsConnected()) << AllBoxes();

    // Opens Program Flash, waits for the dialog and what its list shows
    // within the time the drive needs to be found, and leaves with Exit.
    auto flashOnce = [&](bool expectListed) {
        bool listed = false, opened = false;
        QTimer::singleShot(0, [&] {
            QWidget* dlg = nullptr;
            MbScanListView* list = nullptr;
            opened = ProcessUntil([&] {
                dlg = QApplication::activeModalWidget();
                list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, FlashUpgradeDlg::IDC_LIST)) : nullptr;
                return list != nullptr;
            });
            if (opened) {
                auto drive = [&] {
                    for (int i = 0; i < list->GetItemCount(); ++i)
                        if (list->GetItemText(i, 0) == "COM 1:" && list->GetItemText(i, 1) == "1") return true;
                    return false;
                };
                // The drive answers within one scan cycle once the port is
                // free; while the project holds it, a few cycles show it stays away.
                listed = expectListed ? ProcessUntil(drive) : ProcessUntil(drive, 8000);
            }
            if (auto* exit = dlg ? qobject_cast<QAbstractButton*>(plat::FindControl(dlg, FlashUpgradeDlg::IDC_EXIT)) : nullptr)
                QTest::mouseClick(exit, Qt::LeftButton);
        });
        EXPECT_TRUE(menus::Choose(app.Frame(), "&Tools", "Program Flas&h"));
        EXPECT_TRUE(opened);
        return listed;
    };

    boxes.clear();
    {
        // Were the upgrade's dialog to open, this closes it.
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (!dlg || !plat::FindControl(dlg, FlashUpgradeDlg::IDC_LIST)) return;
            opened = true;
            if (auto* exit = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, FlashUpgradeDlg::IDC_EXIT)))
                QTest::mouseClick(exit, Qt::LeftButton);
        });
        EXPECT_TRUE(menus::Choose(app.Frame(), "&Tools", "Program Flas&h"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened) << "the upgrade opened on a port the project holds";
    }
    const std::string title = made->GetTitle();
    EXPECT_EQ(AllBoxes(), "[COM1 is in use by the project " + title +
                              ", which is online.\n\nThe firmware upgrade cannot find or upgrade the devices on a port "
                              "a project holds. Disconnect the project (Device > Disconnect) and choose Program Flash "
                              "again to reach them.]\n");
    EXPECT_TRUE(made->IsConnected()) << "the project stays online";

    // A second project's Download meanwhile: its scanner finds no drive on
    // the port the first holds. OK with nothing chosen says so, naming the
    // project, and the download ends.
    ZentarBaseDoc* second = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(second, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypeModbusId(second));
    boxes.clear();
    QTimer::singleShot(0, [&] {
        QWidget* dlg = nullptr;
        ASSERT_TRUE(ProcessUntil([&] {
            dlg = QApplication::activeModalWidget();
            return dlg && plat::FindControl(dlg, ScanRangeDlg::IDC_LIST);
        }));
        auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDOK));
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    EXPECT_TRUE(menus::Choose(app.Frame(), "&Device", "Down&load"));
    EXPECT_FALSE(second->IsConnected());
    EXPECT_EQ(AllBoxes(), "[No drive is chosen in the list: nothing is done with a drive.\n\nNo drive was found.\nCOM1 "
                          "is in use by the project " + title +
                              ", which is online: the scanner cannot look for drives on it.\nDisconnect that project "
                              "(Device > Disconnect) to reach the drives on its port.]\n");
    second->OnCloseDocument();
    ASSERT_TRUE(made->IsConnected());
    ASSERT_TRUE(menus::Choose(app.Frame(), "&Device", "&Disconnect"));
    ASSERT_FALSE(made->IsConnected());
    boxes.clear();
    EXPECT_TRUE(flashOnce(true)) << "the drive was not listed on the port the project gave up";
    EXPECT_EQ(AllBoxes(), "");

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

}  // namespace
