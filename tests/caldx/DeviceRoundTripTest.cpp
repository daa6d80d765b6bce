// The program against the simulated device, as a user works: File > New
// makes a Kor-3 project, Download sends it to the drive the scanner dialog
// finds on the serial line, Disconnect lets the line go, and a second new
// project's Upload brings the drive's project back: it holds the programs
// that were sent, also a motion program typed on its page.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "tests/appframe/PdfText.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ProjectForTheDrive.h"
#include "tests/caldx/ProjectPrograms.h"
#include "tests/caldx/ScannerChoice.h"
#include "corelib/IRegistry.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/PrgLineRecords.h"
#include "projmodel/programs/UApp3Program.h"
#include "projmodel/programs/UApp3Programs.h"
#include "projmodel/programs/vmProgram.h"
#include "viewkit/CSoftView.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "tests/sim/SimValues.h"
#include "tests/zentar/SimFamilyDoc.h"
#include "trace/Utils.h"
#include "zentar/CZentarFileSave.h"
#include "zentar/ScanRangeDlg.h"
#include "zentar/MbScannerDlg.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/calcOnlineKor3.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QToolBar>
#include <QTreeView>
#include <QLineEdit>
#include <QMdiArea>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

using namespace aft;
using namespace roundtrip;

namespace {

// The bytes of a program's byte-array item; "<none>" when there is none.
std::string ProgramItem(CoRegistry& reg, const char* name) {
    TqlVariant v;
    if (FAILED(reg.GetAttribute(name, ATTR_cvxValue, v)) || v.vt != VT_TQLBYTEARRAY || !v.pTqlBytes) return "<none>";
    return std::string(v.pTqlBytes->begin(), v.pTqlBytes->end());
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr UINT kFileNew = 0xE100;
constexpr UINT kDownload = 14014;
constexpr UINT kDisconnect = 14012;
constexpr UINT kUpload = 14440;
constexpr UINT kKor3Template = 3290;

class DeviceRoundTrip : public ProjectForTheDriveTest {
protected:
    void Ini(const char* section, const char* key, const std::string& value) {
        WritePrivateProfileString(section, key, value.c_str(), ini.c_str());
    }
    // The drive becomes a Kor-3 of the project's drive type and revisions,
    // ready to take it.
    void DeviceFor(ZentarBaseDoc& doc) { MakeDriveFor(sim, doc); }
    // File > New Kor-3, with what the project's pages would give it: the
    // drive's Modbus address and a user program; the drive is ready for it.
    void NewProjectForTheDrive(AServerApp& app, ZentarBaseDoc*& made) {
        QdMultiDocTemplate* kor3 = FindTemplate(app, kKor3Template);
        ASSERT_NE(kor3, nullptr);
        made = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->_SetAddress(1));
        ASSERT_EQ(made->GetCoRegistry()._CreateProgramInstances(0x500A, 1), S_OK);
        ASSERT_NO_FATAL_FAILURE(DeviceFor(*made));
    }
    // Picks the first drive the scanner dialog lists once it shows one.
    void PickInScanner() { PickFirstScannedDevice(&scannerTitle, nullptr); }

    std::string scannerTitle;
};

TEST_F(DeviceRoundTrip, ANewProjectIsDownloadedAndUploadedBackEqual) {
    AServerApp app(InstanceNamed("CaldxDeviceRoundTrip-"));
    ASSERT_NE(Started(app), nullptr);
    QdMultiDocTemplate* kor3 = FindTemplate(app, kKor3Template);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewProjectForTheDrive(app, made));
    // Saved first: a download alone leaves nothing to save, however many
    // ticks of the frame saw it.
    ASSERT_TRUE(made->DoSave(home.File("sent.kor3").c_str()));
    ASSERT_FALSE(made->IsProjectModified());

    PickInScanner();
    app.Frame()->SendCommand(kDownload);
    EXPECT_EQ(scannerTitle, "Download to Device ID 1");
    EXPECT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_EQ(WarmStarts(), 1) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_OK);
    for (int tick = 0; tick < 3; ++tick) {
        app.Frame()->OnTimer(1);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(made->IsProjectModified()) << "Close would ask to save a project only downloaded";

    app.Frame()->SendCommand(kDisconnect);
    EXPECT_FALSE(made->IsConnected());

    // A second new project at the drive's address takes the drive's project.
    ChooseInNewDialog(QStringLiteral("Kor-3 Setup"));
    app.Frame()->SendCommand(kFileNew);
    ASSERT_EQ(kor3->GetDocuments().size(), 2u);
    auto* copy = dynamic_cast<ZentarBaseDoc*>(kor3->GetDocuments().back());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, made);
    ASSERT_TRUE(copy->_SetAddress(1));
    ASSERT_NE(Programs(copy->GetCoRegistry()), Programs(made->GetCoRegistry()));
    boxes.clear();
    scannerTitle.clear();
    PickInScanner();
    app.Frame()->SendCommand(kUpload);
    EXPECT_EQ(scannerTitle, "Upload from Device ID 1");
    // Only the question whether the drive's non-volatile values come too
    // (the new project holds nothing entered that the upload would replace).
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("upload the NVM values"), std::string::npos) << AllBoxes();
    EXPECT_EQ(Programs(copy->GetCoRegistry()), Programs(made->GetCoRegistry()));

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

// A motion program typed on its page in the program: the project's program
// node shows the program page with its editor; what is typed there is
// compiled when the page is left, goes to the drive with the project, and
// a new project's upload brings it back unchanged: the text, the code and
// the code's checksum, shown again on the uploaded program's page.
TEST_F(DeviceRoundTrip, AProgramTypedOnItsPageGoesToTheDriveAndComesBackUnchanged) {
    AServerApp app(InstanceNamed("CaldxProgramRoundTrip-"));
    ASSERT_NE(Started(app), nullptr);
    QdMultiDocTemplate* kor3 = FindTemplate(app, kKor3Template);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->_SetAddress(1));
    // The system programs the new project holds travel too; the motion
    // program made below takes its marks from the description.

    // A new motion program, from the program collection's New Program.
    CUApp* uapp = made->GetUApp();
    ASSERT_NE(uapp, nullptr);
    auto* programs = dynamic_cast<UApp3Programs*>(uapp->GetUappRoot()->FindNode(UAppNodeBase::idPrograms));
    ASSERT_NE(programs, nullptr);
    ASSERT_EQ(programs->OnCommand(UApp3Programs::kCmdNewProgram, 0), 1) << AllBoxes();
    ASSERT_FALSE(programs->Instances().empty());
    auto* program = dynamic_cast<UApp3Program*>(programs->Instances().back());
    ASSERT_NE(program, nullptr);

    // Its page, chosen in the project's tree, shows the editor.
    auto shown = [&](CUApp* u, UAppNodeBase* node) {
        u->RequestNodePage(node);
        return ProcessUntil([&] {
            return u->GetUappCurrent() == node && dynamic_cast<vmProgram*>(u->GetBvmCurrent()) &&
                   u->GetBvmCurrent()->IsDialogLoaded();
        });
    };
    ASSERT_TRUE(shown(uapp, program));
    auto* editor = uapp->GetSoftView()->GetWindow()->findChild<QsciScintilla*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    for (const char* line : {"' Back and forth", "Label1:", "Wait For Time 5", "GoTo Label1:"}) {
        QTest::keyClicks(editor, line);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QTest::keyClicks(editor, "End");

    // Leaving the page compiles what was typed.
    uapp->RequestNodePage(programs);
    ASSERT_TRUE(ProcessUntil([&] { return uapp->GetUappCurrent() == programs; }));
    EXPECT_EQ(program->IsValid(), 1);
    const std::string typed = ProgramItem(made->GetCoRegistry(), "Program.0.cvxCabinet");
    EXPECT_NE(typed.find("Wait For Time 5"), std::string::npos) << typed;
    const std::string code = ProgramItem(made->GetCoRegistry(), "Program.0.Code");
    ASSERT_GT(code.size(), 2u);
    const WORD checksum = program->GetCodeChecksum();
    EXPECT_EQ(checksum, ProgramCodeChecksum(reinterpret_cast<const BYTE*>(code.data()), code.size()));

    // Download to the drive, then let it go.
    ASSERT_NO_FATAL_FAILURE(DeviceFor(*made));
    boxes.clear();
    PickInScanner();
    app.Frame()->SendCommand(kDownload);
    ASSERT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    app.Frame()->SendCommand(kDisconnect);

    // A new project uploads it.
    ChooseInNewDialog(QStringLiteral("Kor-3 Setup"));
    app.Frame()->SendCommand(kFileNew);
    auto* copy = dynamic_cast<ZentarBaseDoc*>(kor3->GetDocuments().back());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, made);
    ASSERT_TRUE(copy->_SetAddress(1));
    boxes.clear();
    PickInScanner();
    app.Frame()->SendCommand(kUpload);
    EXPECT_EQ(ProgramItem(copy->GetCoRegistry(), "Program.0.cvxCabinet"), typed) << AllBoxes();
    EXPECT_EQ(ProgramItem(copy->GetCoRegistry(), "Program.0.Code"), code);

    // The uploaded program's page shows the text, and compiling it gives the
    // same code and checksum.
    CUApp* copied = copy->GetUApp();
    ASSERT_NE(copied, nullptr);
    auto* uploaded = dynamic_cast<UApp3Programs*>(copied->GetUappRoot()->FindNode(UAppNodeBase::idPrograms));
    ASSERT_NE(uploaded, nullptr);
    ASSERT_FALSE(uploaded->Instances().empty());
    auto* back = dynamic_cast<UApp3Program*>(uploaded->Instances().front());
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(shown(copied, back));
    auto* backEditor = copied->GetSoftView()->GetWindow()->findChild<QsciScintilla*>();
    ASSERT_NE(backEditor, nullptr);
    EXPECT_EQ(backEditor->text().toStdString(), typed);
    copied->RequestNodePage(uploaded);
    ASSERT_TRUE(ProcessUntil([&] { return copied->GetUappCurrent() == uploaded; }));
    EXPECT_EQ(back->IsValid(), 1);
    EXPECT_EQ(ProgramItem(copy->GetCoRegistry(), "Program.0.Code"), code);
    EXPECT_EQ(back->GetCodeChecksum(), checksum);

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

// The whole road as a user walks it, every step through the menus: a new
// Kor-3 project is changed, saved under a name, closed (the question comes
// for the later change), opened again, downloaded to the drive, let go and
// taken up again, uploaded into a new project and printed.
TEST_F(DeviceRoundTrip, TheUsersRoadThroughTheMenus) {
    AServerApp::Environment env;
    env.instanceName = "CaldxUsersRoad-" + std::to_string(getpid());
    std::string chosen;
    env.askOpenFile = [&](QWidget*, const std::vector<std::string>&, std::string& path) {
        path = chosen;
        return !path.empty();
    };
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrame* frame = app.Frame();
    QdMultiDocTemplate* kor3 = FindTemplate(app, kKor3Template);
    ASSERT_NE(kor3, nullptr);
    const std::string path = home.File("road.kor3");
    std::filesystem::remove(path);
    SaveDialogAnswers answers(path);
    auto active = [&] { return dynamic_cast<ZentarBaseDoc*>(frame->GetActiveQdDoc()); };
    // File > New, Kor-3, saved under a name.
    ChooseInNewDialog(QStringLiteral("Kor-3 Setup"));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&New"));
    ASSERT_TRUE(ProcessUntil([&] { return active() && frame->GetMenuId() == kKor3Template; }));
    ZentarBaseDoc* doc = active();
    ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    ASSERT_TRUE(std::filesystem::exists(path));
    const std::string saved = ReadAll(path);
    // A change (the project gets a user program), then Close: the question
    // comes, and No leaves the file as it was saved.
    ASSERT_EQ(doc->GetCoRegistry()._CreateProgramInstances(0x500A, 1), S_OK);
    TqlVariant name("Road");
    ASSERT_EQ(doc->GetCoRegistry().SetAttribute("Program.0.Name", ATTR_cvxValue, name), S_OK);
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    ASSERT_TRUE(ProcessUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return frame->MdiArea()->subWindowList().isEmpty() && kor3->GetDocuments().empty();
    }));
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes[0].rfind("Save changes to ", 0), 0u) << AllBoxes();
    EXPECT_TRUE(ReadAll(path) == saved);
    EXPECT_TRUE(ProcessUntil([&] { return frame->GetMenuId() == 2800u; }));

    // File > Open: the project as it was saved.
    chosen = path;
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Open..."));
    ASSERT_TRUE(ProcessUntil([&] { return active() && frame->GetMenuId() == kKor3Template; }));
    doc = active();
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_FALSE(doc->IsProjectModified());
    ASSERT_TRUE(doc->_SetAddress(1));

    // The drive takes the project.
    ASSERT_EQ(doc->GetCoRegistry()._CreateProgramInstances(0x500A, 1), S_OK);
    ASSERT_NO_FATAL_FAILURE(DeviceFor(*doc));
    EXPECT_FALSE(menus::Enabled(frame, "&Device", "&Disconnect"));
    boxes.clear();
    PickInScanner();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    EXPECT_EQ(scannerTitle, "Download to Device ID 1");
    ASSERT_TRUE(doc->IsConnected()) << AllBoxes();
    EXPECT_EQ(WarmStarts(), 1) << AllBoxes();
    // Connected: the device commands are offered, the upload is not.
    for (const char* entry : {"&Disconnect", "Upload &NVM", "Reboo&t Drive", "Change &Address..."})
        EXPECT_TRUE(menus::Enabled(frame, "&Device", entry)) << entry;
    for (const char* entry : {"U&pload Drive", "Re&connect", "Pat&h Change"})
        EXPECT_FALSE(menus::Enabled(frame, "&Device", entry)) << entry;

    // Disconnect: the commands that need the drive go grey.
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_FALSE(doc->IsConnected());
    for (const char* entry : {"&Disconnect", "Upload &NVM", "&Update Drive", "Reboo&t Drive", "Change &Address..."})
        EXPECT_FALSE(menus::Enabled(frame, "&Device", entry)) << entry;
    // Reconnect takes the drive up again on the path it has: the drive
    // holds the sequence id of the project it took.
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
    EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
    EXPECT_TRUE(menus::Enabled(frame, "&Device", "&Disconnect"));
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_FALSE(doc->IsConnected());

    // A new project takes the drive's project by Upload.
    ChooseInNewDialog(QStringLiteral("Kor-3 Setup"));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&New"));
    ASSERT_TRUE(ProcessUntil([&] { return active() && active() != doc; }));
    ZentarBaseDoc* copy = active();
    ASSERT_TRUE(copy->_SetAddress(1));
    ASSERT_NE(Programs(copy->GetCoRegistry()), Programs(doc->GetCoRegistry()));
    boxes.clear();
    scannerTitle.clear();
    PickInScanner();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
    EXPECT_EQ(scannerTitle, "Upload from Device ID 1");
    EXPECT_EQ(Programs(copy->GetCoRegistry()), Programs(doc->GetCoRegistry())) << AllBoxes();

    // Print, to a PDF file chosen in Print Setup, while the project is
    // online: the report gives the drive's serial number and power-up count
    // as the drive reports them (values whose bytes read the same either way
    // round, at the size the project gives each).
    ASSERT_TRUE(copy->IsConnected());
    std::vector<std::string> reported;
    for (auto [object, item] : {std::pair<RegistryIdType, RegistryIdType>{0x5022, 0x2149}, {0x5006, 0x2092}}) {
        RegistryIdType at[] = {object, item, 0};
        TqlVariant v;
        ASSERT_EQ(copy->GetRegistry()->GetAttribute(at, ATTR_cvxValue, v), S_OK);
        const bool wide = v.GetSize() == 4;
        ASSERT_TRUE(wide || v.GetSize() == 2) << v.GetSize();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + std::to_string(object) + "," + std::to_string(item) +
                            R"(],"value":")" + (wide ? "12343412" : "1212") + "\"}"));
        reported.push_back(wide ? "305411090" : "4626");
    }
    const std::string pdf = home.File("road.pdf");
    std::filesystem::remove(pdf);
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        if (auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("filename"))) name->setText(QString::fromStdString(pdf));
        dlg->accept();
    });
    ASSERT_TRUE(menus::Choose(frame, "&File", "P&rint Setup..."));
    auto* timer = new QTimer(frame);
    int modals = 0;
    QObject::connect(timer, &QTimer::timeout, [&] {
        // The print options, then the print dialog: both accepted.
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        ++modals;
        if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDOK))) ok->click();
        else dlg->accept();
    });
    timer->start(10);
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Print..."));
    timer->stop();
    EXPECT_EQ(modals, 2);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Kor-3 Drive"), std::string::npos) << text;
    EXPECT_NE(text.find("Drive Serial Number " + reported[0]), std::string::npos) << text;
    EXPECT_NE(text.find("Power Up Count " + reported[1]), std::string::npos) << text;

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// Connected, the frame's status bar shows the drive status line and the
// project's range pane the position and velocity the container builds. The
// line lost, the container notices it at its next tick: the motion commands
// grey, the status line goes and the non-volatile values are not offered.
TEST_F(DeviceRoundTrip, ALostLineIsNoticedAtTheNextTick) {
    AServerApp app(InstanceNamed("CaldxLostLine-"));
    MainFrame* frame = Started(app);
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewProjectForTheDrive(app, doc));
    auto* uapp = dynamic_cast<CUAppKor3*>(doc->GetUApp());
    ASSERT_NE(uapp, nullptr);
    ZentarView* view = doc->GetViews().empty() ? nullptr : dynamic_cast<ZentarView*>(doc->GetViews().front());
    ASSERT_NE(view, nullptr);
    for (UINT id : {CUApp::kCmdStopMotion, CUAppKor3::kCmdFeedhold, CUAppKor3::kCmdResetFaults})
        EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
    // The drive holds the live values that the project polls online, as a
    // drive does. A drive that refused them all would have every polled item
    // marked bad for polling: nothing would go on the line, and its loss
    // could not be noticed.
    for (const char* live : {"MotorAxis.PosnFeedback", "MotorAxis.VelFeedback", "MotorAxis.DriveEnableStatus",
                             "Fault.DriveFaultsBitmap", "Fault.Reset", "Fault.KorFaultsBitmap", "Graph.TriggerState2"})
        ASSERT_NO_FATAL_FAILURE(SetSimValue(sim, doc->GetCoRegistry(), live, 0)) << live;

    PickInScanner();
    frame->SendCommand(kDownload);
    ASSERT_TRUE(doc->IsConnected()) << AllBoxes();
    ASSERT_TRUE(ProcessUntil([&] { return uapp->GetOnlineStatus() == 1; }));
    // The user picks the project's root in the tree: its page is the current one.
    auto* tree = view->TreePane()->findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    tree->setCurrentIndex(tree->model()->index(0, 0));
    ASSERT_TRUE(ProcessUntil([&] { return uapp->GetUappCurrent() != nullptr; }));
    for (UINT id : {CUApp::kCmdStopMotion, CUAppKor3::kCmdFeedhold, CUAppKor3::kCmdResetFaults, 14566u})
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
    // The status line and the range pane: what the container builds.
    // Polling runs again after the download: the line tells the drive's state.
    EXPECT_TRUE(ProcessUntil([&] {
        const std::string line = uapp->GetStatusText();
        return line.find("Drive") != std::string::npos && frame->StatusPane()->text().toStdString() == line;
    })) << frame->StatusPane()->text().toStdString() << " / " << uapp->GetStatusText();
    calcOnlineKor3* calc = uapp->GetCalcOnlineKor3();
    ASSERT_NE(calc, nullptr);
    TqlSplitterView::PaneState range;
    EXPECT_TRUE(ProcessUntil([&] {
        view->UpdatePanes();
        return view->GetPaneState(ZentarView::ID_PANE_RANGE, range) && range.enabled &&
               range.text == calc->GetPosString() + " @ " + calc->GetVelString();
    })) << range.text;
    EXPECT_EQ(range.text.find("Error"), std::string::npos) << range.text;
    menus::Shot(frame, "status_bar_online.png");

    // The line goes silent: the registry lets the device go at the
    // document's heartbeat, the container at its own next tick.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"timeout","count":-1})"));
    ASSERT_TRUE(ProcessUntil([&] { return doc->GetRegistry()->IsOnline() != S_OK; })) << AllBoxes();
    ASSERT_EQ(uapp->DoTick(CUApp::kTimerId), S_OK);
    EXPECT_EQ(uapp->GetOnlineStatus(), 0u);
    frame->OnTimer(1);
    for (UINT id : {CUApp::kCmdStopMotion, CUAppKor3::kCmdFeedhold, CUAppKor3::kCmdResetFaults}) {
        EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
        for (QAction* b : frame->ToolBar()->actions())
            if (b->data().isValid() && b->data().toUInt() == id) { EXPECT_FALSE(b->isEnabled()) << id; }
    }
    EXPECT_EQ(frame->StatusPane()->text().toStdString().find("Drive"), std::string::npos)
        << frame->StatusPane()->text().toStdString();
    // The document lets the line go at its next heartbeat: the drive's
    // non-volatile values are no longer offered.
    EXPECT_TRUE(ProcessUntil([&] { return !doc->IsConnected(); }));
    frame->OnTimer(1);
    EXPECT_FALSE(frame->IsCommandEnabled(14566u));
    view->UpdatePanes();
    ASSERT_TRUE(view->GetPaneState(ZentarView::ID_PANE_RANGE, range));
    EXPECT_FALSE(range.enabled);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace
