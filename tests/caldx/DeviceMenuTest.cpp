// The Device menu and the drive commands of the toolbar against the
// simulated drive, as a user works them: a new project downloaded through
// the menu, then, online, Feedhold, Stop Motion and Clear Faults on the
// toolbar (and a Feedhold the drive refuses), Upload NVM, Change Address
// and Reboot Drive on the menu; offline again, a Reconnect that the drive
// does not answer and one that it does; with the drive gone, Download,
// Upload Drive and Path Change; an older project brought up to
// date with Convert; a fault the drive takes shown, reset and listed on the
// Faults page; for a Kor-4, Vyx-P and option-module project,
// Download, Feedhold, Reboot Drive, Disconnect and Reconnect, also after a
// value typed online went to the drive with Update; the Drive
// Menu Watch Window of the Tools menu online to an option-module drive; and
// File > Close after a Download that did not reach the drive, or that took
// the drive's address into the project.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ProjectForTheDrive.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "tests/sim/SimValues.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace aft;

namespace devicemenu {

// The drive's value at the registry path ("object,item"), unsigned, or -1
// when it holds none.
int64_t DriveValue(SimDevice& sim, const std::string& at) {
    const std::string hex = roundtrip::DriveHex(sim, at);
    return hex.empty() ? -1 : std::stoll(hex, nullptr, 16);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The toolbar button of the command.
QAction* Button(MainFrame* frame, const QString& text) {
    frame->UpdateToolbarButtons();
    for (QAction* a : frame->ToolBar()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

constexpr UINT kKor3 = 3290;
// The drive's items the commands reach (MotorAxis.Feedhold, MotorAxis.Stop,
// Fault.DriveFaultsBitmap).
const char* const kFeedhold = "20486,8226";
const char* const kStopWritten = R"(["5006.2044", "0001")";  // MotorAxis.Stop = 1, as the drive lists its writes
const char* const kDriveFaults = "20505,8297";
// Jog 0's velocity (Jog.0.Vel).
const char* const kJogZeroVelocity = "20509,44032,8197";

using DeviceMenu = roundtrip::ProjectForTheDriveTest;

// Online, each command of the toolbar and the menu reaches the drive, and
// the project follows what the drive did.
TEST_F(DeviceMenu, OnlineEachDriveCommandReachesTheDrive) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    AServerApp app(InstanceNamed("CaldxDeviceMenu-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = NewKor3ForTheDrive(app);
    ASSERT_NE(doc, nullptr);
    // A new project is of the current features: nothing to convert.
    EXPECT_FALSE(menus::Enabled(frame, "&Device", "Con&vert"));

    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheMenu(frame, *doc));
    EXPECT_EQ(WarmStarts(), 1) << AllBoxes();
    EXPECT_FALSE(menus::Enabled(frame, "&Device", "Con&vert"));
    boxes.clear();

    // Feedhold: the drive holds, the button shows it held; again: released.
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Feedhold")));
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, kFeedhold) == 1; })) << AllBoxes();
    QAction* feedhold = Button(frame, QStringLiteral("Feedhold"));
    ASSERT_NE(feedhold, nullptr);
    EXPECT_TRUE(feedhold->isChecked());
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Feedhold")));
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, kFeedhold) == 0; })) << AllBoxes();
    EXPECT_FALSE(Button(frame, QStringLiteral("Feedhold"))->isChecked());

    // Stop Motion, and again to let the axis move.
    sim.Command(R"({"cmd":"regdev_writes"})");
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Stop Motion")));
    EXPECT_NE(sim.Command(R"({"cmd":"regdev_writes"})").find(kStopWritten), std::string::npos) << AllBoxes();
    EXPECT_TRUE(Button(frame, QStringLiteral("Stop Motion"))->isChecked());
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Stop Motion")));
    EXPECT_FALSE(Button(frame, QStringLiteral("Stop Motion"))->isChecked());

    // The drive trips; Clear Faults resets it.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault"})"));
    ASSERT_NE(DriveValue(sim, kDriveFaults), 0);
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Clear Faults")));
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, kDriveFaults) == 0; })) << AllBoxes();

    // A command the drive refuses is told, and the button does not claim it.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20486,8226],"code":28928,"count":1})"));
    boxes.clear();
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Feedhold")));
    EXPECT_TRUE(ProcessUntil([&] { return !boxes.empty(); })) << "the refusal is not told";
    EXPECT_NE(AllBoxes().find("Feedhold"), std::string::npos) << AllBoxes();
    EXPECT_EQ(DriveValue(sim, kFeedhold), 0);
    EXPECT_TRUE(ProcessUntil([&] { return !Button(frame, QStringLiteral("Feedhold"))->isChecked(); }))
        << AllBoxes();
    boxes.clear();

    // Upload NVM: a Kor-3 project keeps no table of the drive's
    // non-volatile values; the command runs and the project stays online.
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Upload &NVM"));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(doc->IsConnected());

    // Change Address: the address typed in its dialog goes to the drive,
    // which answers there from now on, and the project follows it online.
    QTimer::singleShot(0, [] {
        QLineEdit* edit = nullptr;
        ASSERT_TRUE(ProcessUntil([&] {
            QWidget* dlg = QApplication::activeModalWidget();
            edit = dlg ? dlg->findChild<QLineEdit*>(QStringLiteral("39041")) : nullptr;
            return edit != nullptr;
        }));
        QWidget* dlg = QApplication::activeModalWidget();
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Change Device Address"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("3"));
        auto* buttons = dlg->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Change &Address..."));
    EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
    // Only the question that the address lies outside the scanner's range
    // (1 to 4 unless set otherwise), answered Yes.
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes[0].rfind("The new Address 3 is less than the minimum", 0), 0u) << AllBoxes();
    boxes.clear();
    CDWordArray addresses;
    ASSERT_TRUE(doc->_GetAddresses(addresses));
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(addresses.front(), 3u);
    EXPECT_NE(sim.Command(R"({"cmd":"regdev_get","path":[20493,8415]})").find("\"0003\""), std::string::npos);

    // Reboot Drive: the drive restarts, the project goes online again and
    // reads what the restarted drive holds.
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Reboo&t Drive"));
    EXPECT_EQ(WarmStarts(), 2) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
    for (const std::string& b : boxes)
        EXPECT_NE(b.find("upload the NVM values"), std::string::npos) << AllBoxes();
    EXPECT_TRUE(menus::Enabled(frame, "&Device", "&Disconnect"));
    boxes.clear();

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_FALSE(doc->IsConnected());

    // A drive that does not answer: Reconnect says so, and the project stays offline.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"timeout","count":-1})"));
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
    EXPECT_FALSE(doc->IsConnected());
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("Communications failure"), std::string::npos) << AllBoxes();
    EXPECT_TRUE(menus::Enabled(frame, "&Device", "Re&connect"));
    EXPECT_FALSE(menus::Enabled(frame, "&Device", "&Disconnect"));
    // It answers again: Reconnect takes it up.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
    EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// The Faults page of a downloaded project, as the user meets a fault: the
// drive, whose logs hold nothing yet, takes one while the page is shown;
// the fault dialog says so and its Reset resets the drive; the page lists the
// fault in its fault log and in the drive fault log.
TEST_F(DeviceMenu, AFaultTheDriveTakesIsShownResetAndLogged) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    AServerApp app(InstanceNamed("CaldxFaultLog-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = DownloadedKor3Showing(app, QStringLiteral("Faults"));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(hands::ListRows(view, 44545).empty()) << hands::Joined(hands::ListRows(view, 44545));

    // The drive takes a fault (bit 4): the fault dialog comes up and lists
    // it; its Reset resets the drive.
    hands::FaultWindowReader fault;
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"drive_fault","bits":16})"));
    EXPECT_TRUE(ProcessUntil([&] { return !fault.Listed().empty() && DriveValue(sim, kDriveFaults) == 0; }))
        << fault.Listed() << AllBoxes();
    EXPECT_NE(fault.Listed().find("Fault"), std::string::npos) << fault.Listed();

    // Both logs list the fault: entry 0, fault code 4.
    EXPECT_TRUE(ProcessUntil([&] {
        const std::vector<std::string> module = hands::ListRows(view, 44545), drive = hands::ListRows(view, 44548);
        return module.size() == 1 && module[0].rfind("0|4|", 0) == 0 && drive.size() == 1 &&
               drive[0].rfind("0|4|", 0) == 0;
    })) << hands::Joined(hands::ListRows(view, 44545)) << hands::Joined(hands::ListRows(view, 44548));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // The page's own Reset button, pressed, writes the fault reset to the
    // drive.
    QAbstractButton* reset = nullptr;
    for (QAbstractButton* b : view->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("Reset current faults") && b->isVisible()) reset = b;
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(reset->isEnabled());
    sim.Command(R"({"cmd":"regdev_writes"})");  // the writes so far are not this press's
    QTest::mouseClick(reset, Qt::LeftButton);
    std::string writes;
    EXPECT_TRUE(ProcessUntil([&] {
        const std::string taken = sim.Command(R"({"cmd":"regdev_writes"})");
        if (taken.find("\"writes\": []") == std::string::npos) writes += taken;
        return writes.find(R"(["5019.2078", "0001")") != std::string::npos;
    })) << writes << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// The drive gone from the line: Download and Upload Drive say so and the
// project stays offline and as it was; Path Change forgets the path the
// project had (its entry no longer checked, Reconnect greyed).
TEST_F(DeviceMenu, WithTheDriveGoneTheCommandsSaySoAndTheProjectStaysOffline) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    AServerApp app(InstanceNamed("CaldxDeviceGone-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = DownloadedKor3Showing(app);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_FALSE(doc->IsConnected());
    QAction* path = menus::Entry(frame, "&Device", "Pat&h Change");
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->isChecked());
    const int warmStarts = WarmStarts();

    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"timeout","count":-1})"));
    for (const char* entry : {"Down&load", "U&pload Drive"}) {
        SCOPED_TRACE(entry);
        boxes.clear();
        ASSERT_TRUE(menus::Choose(frame, "&Device", entry));
        EXPECT_FALSE(doc->IsConnected());
        ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
        EXPECT_NE(boxes[0].find("The drive at Modbus address 1 does not answer."), std::string::npos) << AllBoxes();
        EXPECT_TRUE(menus::Enabled(frame, "&Device", "Down&load"));
        EXPECT_TRUE(menus::Enabled(frame, "&Device", "Re&connect"));
    }
    EXPECT_EQ(WarmStarts(), warmStarts);

    // Path Change with a path set forgets it.
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Pat&h Change"));
    path = menus::Entry(frame, "&Device", "Pat&h Change");
    ASSERT_NE(path, nullptr);
    EXPECT_FALSE(path->isChecked());
    EXPECT_FALSE(menus::Enabled(frame, "&Device", "Re&connect"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// The serial settings of an older build, whose Cancel in Configure Serial
// Port stored a baud rate of -1: Download still reaches the drive on its
// line. With the line's adapter gone after that (its device no longer
// there), Download says the connection failed and points at the serial
// port's settings, not at an Ethernet address.
TEST_F(DeviceMenu, ASerialLineIsUsedWhateverBaudRateIsStoredAndItsFailureNamesTheComPort) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    WritePrivateProfileString("Serial", "Baud Rate", "-1", ini.c_str());
    AServerApp app(InstanceNamed("CaldxStoredBaud-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = NewKor3ForTheDrive(app);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    std::string device;
    PickFirstScannedDevice(nullptr, &device);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    EXPECT_EQ(device, "1");
    ASSERT_TRUE(doc->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_FALSE(doc->IsConnected());
    // What the user stored is left as it was.
    EXPECT_EQ(plat::ProfileString("Serial", "Baud Rate", "", ini), "-1");

    plat::MapComPort(7, home.File("unplugged-adapter"));
    struct PlugBack {
        std::string line;
        ~PlugBack() { plat::MapComPort(7, line); }
    } plugBack{sim.RtuPath()};
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    EXPECT_FALSE(doc->IsConnected());
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("Communications failed to connect to the device,"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Verify your PC COM port works with other applications."), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find("Ethernet"), std::string::npos) << boxes[0];
    EXPECT_TRUE(menus::Enabled(frame, "&Device", "Down&load"));

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// An older project brought up to the current features: Convert asks first
// whether to save; Cancel leaves everything, No converts what is open,
// Yes saves the project as it was and then converts it; what the project
// held stays.
TEST_F(DeviceMenu, ConvertBringsAnOlderProjectUpToDate) {
    const std::string path = home.File("older.Kor3");
    std::filesystem::remove(path);
    AServerApp app(OpeningChosen("CaldxConvert-", path));
    ASSERT_TRUE(app.InitInstance({}));
    MainFrame* frame = app.Frame();
    QdMultiDocTemplate* kor3 = FindTemplate(app, kKor3);
    ASSERT_NE(kor3, nullptr);
    {
        // A project of an earlier program: its registry at revision 28.
        ZentarBaseDoc* older = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
        ASSERT_NE(older, nullptr);
        RegTypeEnum type = REG_INVALID;
        ASSERT_EQ(older->GetRegistry()->GetCurrentRegistryType(type), S_OK);
        ASSERT_EQ(older->GetRegistry()->Recreate(type, static_cast<RevEnum>(28), 0, 1), S_OK);
        ASSERT_EQ(older->GetCoRegistry()._CreateProgramInstances(0x500A, 1), S_OK);
        TqlVariant name("Older");
        ASSERT_EQ(older->GetCoRegistry().SetAttribute("Program.0.Name", ATTR_cvxValue, name), S_OK);
        ASSERT_TRUE(older->DoSave(path.c_str()));
        older->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto revision = [](ZentarBaseDoc* d) {
        RevEnum rev = REV_0;
        unsigned short base = 0;
        d->GetRegistry()->GetInterfaceRev(rev, base);
        return static_cast<int>(rev);
    };
    auto answerConvert = [this](int answer) {
        plat::SetMessageBoxAnswerer([this, answer](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            if (r.text.find("before it is upgraded") != std::string::npos) return answer;
            return IDOK;
        });
    };
    const std::string saved = ReadAll(path);

    struct Case {
        const char* name;
        int answer;
        bool converted;
        bool savedFirst;
    } cases[] = {{"Cancel", IDCANCEL, false, false}, {"No", IDNO, true, false}, {"Yes", IDYES, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Open..."));
        ASSERT_TRUE(ProcessUntil([&] { return kor3->GetDocuments().size() == 1u && frame->GetMenuId() == kKor3; }));
        auto* doc = dynamic_cast<ZentarBaseDoc*>(kor3->GetDocuments().front());
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(revision(doc), 28);
        ASSERT_FALSE(doc->IsProjectModified());
        boxes.clear();
        answerConvert(c.answer);
        ASSERT_TRUE(menus::Choose(frame, "&Device", "Con&vert"));
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes[0].find("before it is upgraded"), std::string::npos) << AllBoxes();
        EXPECT_EQ(boxes.size(), 1u) << AllBoxes();
        EXPECT_EQ(revision(doc), c.converted ? 36 : 28);
        EXPECT_EQ(doc->IsProjectModified() == TRUE, c.converted);
        // Nothing more to convert once converted.
        EXPECT_EQ(menus::Enabled(frame, "&Device", "Con&vert"), !c.converted);
        // The file: as it was, also when saved first (the project was unchanged).
        EXPECT_TRUE(ReadAll(path) == saved);
        TqlVariant name;
        ASSERT_EQ(doc->GetCoRegistry().GetAttribute("Program.0.Name", ATTR_cvxValue, name), S_OK);
        EXPECT_EQ(QString::fromStdString(name.GetText()).trimmed(), QStringLiteral("Older"));
        // Closed without saving the converted project.
        plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return r.text.rfind("Save changes to ", 0) == 0 ? IDNO : IDOK;
        });
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
        ASSERT_TRUE(ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return kor3->GetDocuments().empty();
        }));
    }

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// An option-module project online: Tools > Drive Menu... opens the Drive
// Menu Watch Window, which reads a parameter of the host drive typed as
// menu.parameter, writes one, and says so when the drive has no such
// parameter.
TEST_F(DeviceMenu, TheDriveMenuWatchReadsAndWritesTheHostDrivesParameters) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"option_module"})"));
    AServerApp app(InstanceNamed("CaldxDriveMenuWatch-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* tmpl = FindTemplate(app, 3303);
    ASSERT_NE(tmpl, nullptr);
    ZentarBaseDoc* doc = NewProjectThroughMenu(app, tmpl, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*doc));
    PickFirstScannedDevice(nullptr, nullptr);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    ASSERT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
    boxes.clear();

    ASSERT_TRUE(menus::Choose(frame, "&Tools", "Drive Menu..."));
    QWidget* watch = nullptr;
    ASSERT_TRUE(ProcessUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Drive Menu Watch Window")) watch = w;
        return watch != nullptr;
    }));
    auto* parameter = watch->findChild<QLineEdit*>(QStringLiteral("39061"));
    auto* data = watch->findChild<QLineEdit*>(QStringLiteral("39060"));
    auto* read = watch->findChild<QAbstractButton*>(QStringLiteral("39062"));
    auto* write = watch->findChild<QAbstractButton*>(QStringLiteral("39063"));
    ASSERT_TRUE(parameter && data && read && write);
    auto type = [](QLineEdit* edit, const char* text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(text));
    };

    // Read: the drive's firmware, 11.29.
    type(parameter, "11.29");
    QTest::mouseClick(read, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return data->text() == QStringLiteral("106"); }))
        << data->text().toStdString() << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // Write: 11.26 takes 77 at the drive.
    type(parameter, "11.26");
    type(data, "77");
    QTest::mouseClick(write, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return sim.Command(R"({"cmd":"get_param","menu":11,"param":26})").find(
                                              "\"value\": 77") != std::string::npos; }))
        << sim.Command(R"({"cmd":"get_param","menu":11,"param":26})") << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // A parameter the drive does not have: the drive's refusal is told,
    // and no value is shown for it.
    type(parameter, "42.99");
    QTest::mouseClick(read, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return !boxes.empty(); }));
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("Parameter does not exist"), std::string::npos) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return read->isEnabled(); }));
    EXPECT_EQ(data->text().toStdString(), "");

    watch->close();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// A Kor-3, Kor-4 or option-module project with nothing to save still has
// nothing to save after a Download that did not reach the drive: File > Close asks nothing
// after No to the question whether to take the address of the drive found,
// nor after the saved project's download that the enabled drive refuses.
// The address taken from the scanner is the project's own: Close asks to
// save it, whether the enabled drive then refuses the download or the
// download reaches the drive.
TEST_F(DeviceMenu, ADownloadThatChangedNothingLeavesNothingToSave) {
    AServerApp app(InstanceNamed("CaldxDownloadUnchanged-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    int addressAnswer = IDNO;
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        for (const char* installation : {"Motor Definition file", "motor ddf files", "RkInitialize.ini"})
            if (r.text.find(installation) != std::string::npos) return IDOK;
        boxes.push_back(r.text);
        if (r.text.find("the address of the drive found?") != std::string::npos) return addressAnswer;
        if (r.text.rfind("Save changes to ", 0) == 0) return IDNO;
        return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
    });

    struct Case {
        const char* name;
        UINT templateId;
        const char* drive;
        WORD module;
        const char* file;
    } const kinds[] = {{"Kor-3 Setup", kKor3, "kor3", roundtrip::kKor3Module, "unchanged.kor3"},
                       {"Kor-4 Setup", 3296, "kor4", roundtrip::kKor4Module, "unchanged.kor4"},
                       {"Ostrel Rk Setup", 3303, "option_module", 0, "unchanged.VRO"}};
    for (const Case& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":")") + kind.drive + "\"}"));
        QdMultiDocTemplate* tmpl = FindTemplate(app, kind.templateId);
        ASSERT_NE(tmpl, nullptr);
        const std::string path = home.File(kind.file);
        SaveDialogAnswers saveAs(path);
        const auto newProject = [&] {
            ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QString::fromUtf8(kind.name));
            EXPECT_NE(made, nullptr);
            if (!made) return made;
            EXPECT_TRUE(ProcessUntil([&] { return frame->GetMenuId() == kind.templateId; }));
            if (kind.module) roundtrip::MakeDriveFor(sim, *made, kind.module);
            return made;
        };
        const auto address = [](ZentarBaseDoc* d) {
            CDWordArray a;
            return d->_GetAddresses(a) && !a.empty() ? static_cast<int>(a.front()) : -1;
        };
        const auto download = [&](ZentarBaseDoc* d, int answer, bool enabled) {
            ASSERT_TRUE(sim.Cmd(enabled ? R"({"cmd":"enable_input","on":true})" : R"({"cmd":"enable_input","on":false})"));
            addressAnswer = answer;
            boxes.clear();
            PickFirstScannedDevice(nullptr, nullptr);
            ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
            if (d->IsConnected()) ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
        };
        // File > Close of the project: whether it asked to save it.
        const auto closeAsked = [&] {
            boxes.clear();
            EXPECT_TRUE(menus::Choose(frame, "&File", "&Close"));
            EXPECT_TRUE(ProcessUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return tmpl->GetDocuments().empty();
            }));
            return Said("Save changes to ");
        };

        // No to the drive's address: nothing reached the project.
        ZentarBaseDoc* doc = newProject();
        ASSERT_NE(doc, nullptr);
        const int untouched = WarmStarts();
        ASSERT_NO_FATAL_FAILURE(download(doc, IDNO, false));
        EXPECT_TRUE(Said("the address of the drive found?")) << AllBoxes();
        EXPECT_EQ(WarmStarts(), untouched) << AllBoxes();
        EXPECT_EQ(address(doc), 0);
        EXPECT_FALSE(closeAsked()) << AllBoxes();

        // Yes to it, and the enabled drive refuses the download.
        doc = newProject();
        ASSERT_NE(doc, nullptr);
        ASSERT_NO_FATAL_FAILURE(download(doc, IDYES, true));
        EXPECT_TRUE(Said("while the drive is enabled")) << AllBoxes();
        EXPECT_EQ(address(doc), 1);
        EXPECT_TRUE(closeAsked()) << AllBoxes();

        // A saved project with the drive's address typed, refused.
        doc = newProject();
        ASSERT_NE(doc, nullptr);
        ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*doc));
        std::filesystem::remove(path);
        ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
        ASSERT_TRUE(std::filesystem::exists(path));
        ASSERT_FALSE(doc->IsProjectModified());
        ASSERT_NO_FATAL_FAILURE(download(doc, IDYES, true));
        EXPECT_TRUE(Said("while the drive is enabled")) << AllBoxes();
        EXPECT_FALSE(closeAsked()) << AllBoxes();

        // Yes to the drive's address, and the drive takes the project.
        doc = newProject();
        ASSERT_NE(doc, nullptr);
        const int warmStarts = WarmStarts();
        ASSERT_NO_FATAL_FAILURE(download(doc, IDYES, false));
        EXPECT_EQ(WarmStarts(), warmStarts + 1) << AllBoxes();
        EXPECT_EQ(address(doc), 1);
        EXPECT_TRUE(closeAsked()) << AllBoxes();
    }

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// The device kinds beside the Kor-3, each with the drive the simulator
// plays for it.
struct Kind {
    const char* name;  // as the New dialog offers it
    UINT templateId;
    const char* drive;  // the simulator's command that makes the drive of the kind
    WORD module;        // the module code the drive reports; 0: the drive reports its own (Vyx-P, option module)
};

class DeviceMenuOfKind : public DeviceMenu, public ::testing::WithParamInterface<Kind> {};

// A project of each kind goes online through Download; online, Feedhold
// reaches the drive and Reboot Drive restarts it and takes it up again;
// Disconnect lets it go and Reconnect takes it up on the path it had, also
// after a value typed online went to the drive with Update.
TEST_P(DeviceMenuOfKind, DownloadRebootDisconnectAndReconnect) {
    const Kind& kind = GetParam();
    ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":")") + kind.drive + "\"}"));
    AServerApp app(InstanceNamed("CaldxDeviceMenuKind-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* tmpl = FindTemplate(app, kind.templateId);
    ASSERT_NE(tmpl, nullptr);
    ZentarBaseDoc* doc = NewProjectThroughMenu(app, tmpl, QString::fromUtf8(kind.name));
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*doc));
    if (kind.module) ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, *doc, kind.module));
    const int warmStarts = WarmStarts();

    PickFirstScannedDevice(nullptr, nullptr);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    ASSERT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
    EXPECT_EQ(WarmStarts(), warmStarts + 1) << AllBoxes();
    boxes.clear();

    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Feedhold")));
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, kFeedhold) == 1; })) << AllBoxes();
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Feedhold")));
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, kFeedhold) == 0; })) << AllBoxes();

    // The restarted drive's project is read back: only the upload's own
    // questions come (whether to lose what the tabs hold, whether to take
    // the NVM values).
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Reboo&t Drive"));
    EXPECT_EQ(WarmStarts(), warmStarts + 2) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
    for (const std::string& b : boxes)
        EXPECT_TRUE(b.find("upload the NVM values") != std::string::npos ||
                    b.find("will be lost if you upload") != std::string::npos)
            << AllBoxes();
    boxes.clear();

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_FALSE(doc->IsConnected());
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
    EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
    // Going online offers the drive's NVM values, nothing else.
    for (const std::string& b : boxes) EXPECT_NE(b.find("upload the NVM values"), std::string::npos) << AllBoxes();
    boxes.clear();

    // Online, a jog velocity typed on its page goes to the drive with
    // Update; the drive then holds the project, so after Disconnect,
    // Reconnect takes it up again as it is.
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Jog #0")));
    QLineEdit* velocity = hands::Field(view, QStringLiteral("Velocity"));
    ASSERT_NE(velocity, nullptr);
    hands::Type(velocity, QString::number(velocity->text().toDouble() + 7));
    const int64_t typed = roundtrip::ProjectValue(doc->GetCoRegistry(), "Jog.0.Vel");
    ASSERT_NE(DriveValue(sim, kJogZeroVelocity), typed) << velocity->text().toStdString();
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Update")));
    EXPECT_TRUE(ProcessUntil([&] { return DriveValue(sim, kJogZeroVelocity) == typed; })) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_FALSE(doc->IsConnected());
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
    EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE || !boxes.empty(); }));
    EXPECT_TRUE(doc->IsConnected()) << AllBoxes();
    for (const std::string& b : boxes) EXPECT_NE(b.find("upload the NVM values"), std::string::npos) << AllBoxes();
    EXPECT_EQ(DriveValue(sim, kJogZeroVelocity), typed);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeviceMenuOfKind,
                         ::testing::Values(Kind{"Kor-4 Setup", 3296, "kor4", roundtrip::kKor4Module},
                                           Kind{"Vyx-P Setup", 3321, "vyxp", 0},
                                           Kind{"Ostrel Rk Setup", 3303, "option_module", 0}),
                         [](const ::testing::TestParamInfo<Kind>& i) {
                             std::string name = i.param.drive;
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             return name;
                         });

}  // namespace devicemenu
