// The README's "Using the program" walked as a new user walks it, through
// the widgets a user touches and nothing else: `scripts/run --sim` starts
// the simulated device and this program in place of the program, with a
// fresh user folder and the shipped settings. File > New makes a Kor-3
// project; values are typed on its Setup page, the Modbus Id among them;
// the toolbar's Download opens the scanner, where the device's address is
// typed as the range, Start Scan pressed and the device's row chosen; the
// drive takes the project and the project is online: its Status page shows
// what the drive reports, and a value the drive changes changes there. The
// drive goes off the line: the program says so in a box and in the status
// bar. Back on the line, the toolbar's Reconnect takes the project online
// again; Device > Disconnect lets it go. A second new project, given the
// drive's Modbus Id on its Setup page, takes the drive's project with
// Device > Upload Drive through the same scanner (a second scan finds what
// the first found): the values typed in the first arrive. Saved with the
// toolbar's Save, closed through the File menu and opened again from the
// File menu's list of recent files, it shows them still. Every page opened
// on the way opens at its top-left, with a horizontal scroll bar only when
// what it shows is wider than the view.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "corelib/TqlWinRegistry.h"
#include "caldx/AServerApp.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/programs/UApp3Program.h"
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/PageEdits.h"
#include "tests/caldx/UserHands.h"
#include "viewkit/CoSvcTabCtrl.h"
#include "viewkit/editors/CDlgToolBar.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/CoSvcToolBarCtrl.h"
#include "tests/sim/SimDevice.h"
#include "tests/sim/SimValues.h"
#include "trace/Utils.h"
#include "zentar/CZentarFileSave.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace aft;

namespace {

// The index page's velocity field.
constexpr int kIndexDistField = 41296, kIndexVelField = 41384;
// The User Variables page's count of variables.
constexpr int kUserVariablesCount = 44220;

// The device's address as a user types it into the scanner's range.
constexpr std::array<int, 5> kLocalhost{127, 0, 0, 1, 1};
// The Virtual Master page's switch of the master and fields of its velocity,
// acceleration, deceleration and distance.
constexpr int kVirtualMasterEnable = 43039, kVirtualMasterVel = 43036, kVirtualMasterAccel = 42986,
              kVirtualMasterDecel = 43002, kVirtualMasterDist = 43005;

// The values a user enters on the Setup page (typed, or chosen in a list),
// by the label beside them.
using Values = std::map<std::string, std::string>;
const Values& Typed() {
    static const Values typed{
        {"Modbus Id", "1"},
        {"Line Voltage", "115 Volts"},
        {"Name", "Road"},
    };
    return typed;
}

class UserRoad : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            // The drive's non-volatile values stay where they are.
            if (r.text.find("upload the NVM values") != std::string::npos) return nvmAnswer;
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
        CZentarFileSave::SetAnswerer([this](CZentarFileSave& dlg) {
            dlg.Answer(path, FALSE);
            return true;
        });
    }
    void TearDown() override {
        // The drive is left as it was found.
        if (m_inputOn && m_drive) m_drive->Cmd(R"({"cmd":"enable_input","on":false})");
        m_app.reset();
        m_drive.reset();
        CZentarFileSave::SetAnswerer({});
        plat::SetMessageBoxAnswerer(m_previous);
    }
    ZentarBaseDoc* Active() { return dynamic_cast<ZentarBaseDoc*>(frame->GetActiveQdDoc()); }
    ZentarView* ViewOf(ZentarBaseDoc* doc) { return doc ? dynamic_cast<ZentarView*>(doc->GetFirstView()) : nullptr; }
    // The drive's enable input switched on, as it is wired on a bench, until
    // the test ends; the project then says the drive is enabled.
    void SwitchTheEnableInputOn(ZentarBaseDoc* made) {
        ASSERT_TRUE(m_drive->Cmd(R"({"cmd":"enable_input","on":true})"));
        m_inputOn = true;
        ASSERT_TRUE(ProcessUntil([&] { return made->IsDriveEnabled(); }));
    }
    // File > New, the kind picked in the tree of families; the new project.
    ZentarBaseDoc* NewKor3() { return NewOfKind(QStringLiteral("Kor-3 Setup")); }
    ZentarBaseDoc* NewOfKind(const QString& kind) {
        ZentarBaseDoc* before = Active();
        ChooseInNewDialog(kind);
        if (!menus::Choose(frame, "&File", "&New")) return nullptr;
        if (!ProcessUntil([&] { return Active() && Active() != before; })) return nullptr;
        return Active();
    }
    // The Setup page of the project shows these values.
    Values SetupValues(ZentarBaseDoc* doc) {
        Values shown;
        ZentarView* view = ViewOf(doc);
        if (!view || !hands::ClickNode(view, QStringLiteral("Setup"))) return shown;
        for (const auto& [label, value] : Typed()) shown[label] = hands::Shown(view, QString::fromStdString(label));
        return shown;
    }
    // The page shown, as it opens: at its top-left, and a horizontal scroll
    // bar only when what the page shows reaches past the view; so is the tab
    // shown of each tab control on it.
    void ExpectOpenedAtTopLeft(CSoftView* soft, const std::string& node, int depth = 0) {
        QWidget* page = soft->GetWindow();
        EXPECT_TRUE(page || depth > 0) << node << ": no page";
        if (!page) return;
        QScrollBar* across = nullptr;
        int right = page->width();
        QRect shown;
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisibleTo(page)) continue;
            if (auto* bar = qobject_cast<QScrollBar*>(w)) {
                EXPECT_EQ(bar->value(), bar->minimum()) << node << ": a scroll bar not at its start";
                if (bar->orientation() == Qt::Horizontal) across = bar;
                else right = bar->x();
                continue;
            }
            // What a label shows is its text: the rest of its width is empty.
            auto* label = qobject_cast<QLabel*>(w);
            if (label && label->frameShape() == QFrame::NoFrame && label->pixmap().isNull()) {
                if (label->text().isEmpty()) continue;
                QRect r = w->geometry();
                if ((label->alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignLeft)
                    r.setWidth(std::min(r.width(), label->fontMetrics().horizontalAdvance(label->text()) + 8));
                shown |= r;
                continue;
            }
            if (w->objectName() != QLatin1String("softViewCorner")) shown |= w->geometry();
        }
        EXPECT_EQ(soft->GetScrollPosition(), QPoint(0, 0)) << node;
        EXPECT_GE(shown.left(), 0) << node << ": the page starts left of the view";
        EXPECT_GE(shown.top(), 0) << node << ": the page starts above the view";
        std::string farthest;  // the window that reaches farthest to the right
        int reach = 0;
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(page) && !qobject_cast<QScrollBar*>(w) && w->geometry().right() > reach) {
                reach = w->geometry().right();
                farthest = std::string(w->metaObject()->className()) + " " + std::to_string(w->property("ctrlId").toInt()) +
                           " at " + std::to_string(w->x()) + " width " + std::to_string(w->width());
            }
        if (shown.right() < right) {
            EXPECT_EQ(across, nullptr) << node << ": a horizontal scroll bar, though the page shows "
                                       << shown.right() + 1 << " pixels of the view's " << right << " (farthest: "
                                       << farthest << ")";
        }
        for (size_t i = 0; depth < 3 && i < soft->GetControlCount(); ++i)
            if (auto* tabs = dynamic_cast<CoSvcTabCtrl*>(soft->GetControlObject(i)))
                if (CSoftView* tab = tabs->PageView(static_cast<size_t>(tabs->CurrentPage())))
                    ExpectOpenedAtTopLeft(tab, node + " / tab " + std::to_string(tabs->CurrentPage()), depth + 1);
    }
    // Clicks the node and checks its page as it opens.
    void Open(ZentarView* view, const char* node) {
        ASSERT_TRUE(hands::ClickNode(view, QString::fromLatin1(node)));
        ExpectOpenedAtTopLeft(view->GetSoftView(), node);
    }
    // The text of the project window's status-bar pane of the connection.
    static std::string ConnectionPane(ZentarView* view) {
        for (QLabel* pane : view->findChildren<QLabel*>())
            if (pane->property("paneId").toUInt() == ZentarView::ID_PANE_CONNECTION) return pane->text().toStdString();
        return "(no connection pane)";
    }
    // The main window's status line, which tells what the drive does.
    std::string StatusLine() const { return frame->StatusPane()->text().toStdString(); }
    std::string AllBoxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }
    // The drive scripts/run --sim started, reached through its control port
    // (m_drive).
    void ReachTheDrive() {
        ASSERT_NE(std::getenv("CALDX_TCP_PORT"), nullptr) << "start this program through scripts/run --sim";
        ASSERT_NE(std::getenv("CALDX_SIM_CONTROL"), nullptr) << "start this program through scripts/run --sim";
        m_drive = std::make_unique<SimDevice>(
            SimDevice::Running{std::atoi(std::getenv("CALDX_SIM_CONTROL")), std::atoi(std::getenv("CALDX_TCP_PORT"))});
        ASSERT_TRUE(m_drive->Ok());
    }
    // The program started as a user starts it (m_app, frame), under an
    // instance name of the test's own.
    void Start(const char* instance) {
        m_app = std::make_unique<AServerApp>(InstanceNamed(instance));
        frame = Started(*m_app);
        ASSERT_NE(frame, nullptr);
    }
    // The drive scripts/run --sim started reached (m_drive), the program
    // started under an instance name of the test's own, its Save to save at
    // file in the home folder (path), and a new project of the kind made
    // through File > New (made).
    void StartWithANewProject(const char* instance, const char* file, ZentarBaseDoc*& made,
                              const QString& kind = QStringLiteral("Kor-3 Setup")) {
        ASSERT_NO_FATAL_FAILURE(ReachTheDrive());
        path = home.File(file);
        ASSERT_NO_FATAL_FAILURE(Start(instance));
        made = NewOfKind(kind);
        ASSERT_NE(made, nullptr);
    }
    // Every project closed and the program ended, its window gone.
    void Quit() {
        m_app->CloseAllDocuments(TRUE);
        m_app->ExitInstance();
        delete frame;
        frame = nullptr;
    }
    // The drive's Modbus Id typed on the project's Setup page.
    void TypeTheDrivesModbusId(ZentarView* view) {
        ASSERT_NO_FATAL_FAILURE(Open(view, "Setup"));
        QLineEdit* id = hands::Field(view, QStringLiteral("Modbus Id"));
        ASSERT_NE(id, nullptr);
        hands::Type(id, QStringLiteral("1"));
    }
    // Two user variables chosen on the User Variables page, by the keys on
    // its count list.
    static void ChooseTwoUserVariables(ZentarView* view) {
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("User Variables")));
        auto* count = pageedits::ControlIn<QComboBox>(view->GetSoftView()->GetWindow(), kUserVariablesCount);
        ASSERT_NE(count, nullptr);
        count->setFocus();
        QTest::keyClick(count, Qt::Key_Down);
        QTest::keyClick(count, Qt::Key_Down);
        ASSERT_EQ(count->currentText(), QStringLiteral("2"));
    }
    // The toolbar's Download, the drive picked in the scanner at the address:
    // the project is online and its status bar says so.
    void DownloadThroughTheScanner(ZentarBaseDoc* made, const char* address = "127.0.0.1") {
        hands::ScannerVisit download;
        hands::InScannerPick(&download, kLocalhost, address, "1");
        ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Download")));
        ASSERT_TRUE(download.listed);
        ASSERT_TRUE(made->IsConnected()) << AllBoxes();
        ZentarView* view = ViewOf(made);
        ASSERT_TRUE(ProcessUntil([&] { return ConnectionPane(view) == "Connected"; })) << ConnectionPane(view);
    }
    // A new project's Modbus Id typed and its download made through the
    // scanner, then its Graph page opened online with no box.
    void DownloadAndOpenTheGraphPage(ZentarBaseDoc* made) {
        ZentarView* view = ViewOf(made);
        ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
        ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Open(view, "Graph"));
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
    }
    // The project's programs node, null when it has none.
    static UApp3CommonInstances* ProgramsOf(ZentarBaseDoc* doc) {
        return dynamic_cast<UApp3CommonInstances*>(doc->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idPrograms));
    }
    // A program made by the toolbar's New Program on the project's Motion
    // Programs node, its lines typed into its page's editor as a user types
    // them: the caption of its node.
    QString NewProgramTyped(ZentarBaseDoc* made, std::initializer_list<const char*> lines) {
        ZentarView* view = ViewOf(made);
        UApp3CommonInstances* programs = ProgramsOf(made);
        EXPECT_NE(programs, nullptr);
        if (!programs || !hands::ClickNode(view, QStringLiteral("Motion Programs")) ||
            !hands::ClickToolbar(frame, QStringLiteral("New Program")) || programs->Instances().size() != 1) {
            ADD_FAILURE() << "no new program " << AllBoxes();
            return {};
        }
        const QString caption = QString::fromStdString(programs->Instances()[0]->GetCaption());
        CoSvcObjEditCtrl* editor = ShowProgram(view, caption);
        if (!editor) return caption;
        editor->setFocus();
        for (const char* line : lines) {
            QTest::keyClicks(editor, QString::fromLatin1(line));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        return caption;
    }
    // The program's node clicked: its page's editor once it shows, or null.
    static CoSvcObjEditCtrl* ShowProgram(ZentarView* view, const QString& caption) {
        CoSvcObjEditCtrl* editor = nullptr;
        if (!hands::ClickNode(view, caption)) return nullptr;
        ProcessUntil([&] {
            editor = view->findChild<CoSvcObjEditCtrl*>();
            return editor && editor->isVisible();
        });
        return editor && editor->isVisible() ? editor : nullptr;
    }
    // What the drive reports at a registry name, read through the project's
    // registry as the program reads it. A direct read is refused at once
    // while the poll's own read of the item is on its way (a page shows it,
    // or the online calculation polls it): it is asked again until the drive
    // answered, so that a refusal never passes for a value. -1 (and a
    // failure) when no read is taken within a minute.
    static int64_t ReadFromTheDrive(ZentarBaseDoc* made, const char* name) {
        std::vector<RegistryIdType> at = PathOf(made->GetCoRegistry(), name);
        at.resize(MAX_REGISTRY_DEPTH, 0);
        int64_t read = -1;
        const bool taken = ProcessUntil([&] {
            TqlVariant v;
            if (made->GetRegistry()->ReadDirect(at.data(), v, static_cast<OnlineValueStorageEnum>(0), 0) != S_OK)
                return false;
            read = static_cast<int64_t>(static_cast<long>(v));
            return true;
        });
        EXPECT_TRUE(taken) << "the drive answered no read of " << name;
        return read;
    }
    // The line the program stands at, as the where-am-I shows it with the
    // caret elsewhere first (no box comes).
    int WhereAmI(ZentarView* view, CoSvcObjEditCtrl* editor, UApp3Program* program) {
        editor->SetCaret(1, 0);
        EXPECT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_WHERE_AM_I));
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        return program->GetWhereAmILine();
    }
    // The editor's Stop ends the run (the drive reports no program active),
    // then Device > Disconnect and the program ended.
    void StopDisconnectAndQuit(ZentarBaseDoc* made, ZentarView* view) {
        ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_STOP));
        EXPECT_TRUE(ProcessUntil([&] { return ReadFromTheDrive(made, "Program.AnyActive") == 0; }));
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
        Quit();
    }
    // A program made by the toolbar's New Program on the project's Motion
    // Programs node and its lines typed, the project downloaded through the
    // scanner, and the program's node clicked: the program, its page shown.
    void NewProgramDownloadedAndShown(ZentarBaseDoc* made, UApp3Program*& program,
                                      std::initializer_list<const char*> lines = {}) {
        ZentarView* view = ViewOf(made);
        ASSERT_FALSE(NewProgramTyped(made, lines).isEmpty());
        ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));
        // The download builds the project's tree anew: the program's node is looked up again.
        UApp3CommonInstances* programs = ProgramsOf(made);
        ASSERT_NE(programs, nullptr);
        ASSERT_EQ(programs->Instances().size(), 1u);
        const std::string caption = programs->Instances()[0]->GetCaption();
        ASSERT_TRUE(hands::ClickNode(view, QString::fromStdString(caption)));
        program = dynamic_cast<UApp3Program*>(made->GetUApp()->GetUappCurrent());
        ASSERT_NE(program, nullptr) << caption;
    }
    // What the drive holds at a path (its ids as SimPathIds gives them), -1
    // where it holds nothing there; and how often the path was read.
    static int64_t DriveValue(SimDevice& drive, const std::string& at) {
        const std::string hex = drive.RegHex(at);
        if (hex.empty()) return -1;
        int64_t v = std::stoll(hex, nullptr, 16);
        if (hex.size() == 8 && v >= 0x80000000LL) v -= 0x100000000LL;
        return v;
    }
    static int DriveReads(SimDevice& drive, const std::string& at) { return drive.RegReads(at); }

    // A project downloaded and online: on its Virtual Master page the master
    // is enabled and its settings typed. The page writes nothing to the
    // drive; Device > Update Drive, offered now, writes every changed
    // setting to it, and the drive holds what the project holds. Nothing
    // waits for an update after it, and the page's ">" held runs the master.
    void TypedOnlineReachesTheDriveByUpdate(const char* instance, const char* file, const QString& kind) {
        ZentarBaseDoc* made = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartWithANewProject(instance, file, made, kind));
        SimDevice& drive = *m_drive;
        ZentarView* view = ViewOf(made);
        ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
        ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));
        boxes.clear();
        EXPECT_FALSE(menus::Enabled(frame, "&Device", "&Update Drive")) << "an update offered right after the download";

        ASSERT_NO_FATAL_FAILURE(Open(view, "Virtual Master"));
        QWidget* page = view->GetSoftView()->GetWindow();
        QAbstractButton* enable = nullptr;
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->property("ctrlId").toInt() == kVirtualMasterEnable && b->isVisibleTo(page)) enable = b;
        ASSERT_NE(enable, nullptr) << "no enable switch on the Virtual Master page";
        ASSERT_FALSE(enable->isChecked()) << "a new project's master is on";
        enable->click();
        auto field = [&](int id) -> QLineEdit* {
            for (QLineEdit* f : page->findChildren<QLineEdit*>())
                if (f->property("ctrlId").toInt() == id && f->isVisibleTo(page) && f->isEnabled()) return f;
            return nullptr;
        };
        ASSERT_TRUE(ProcessUntil([&] { return field(kVirtualMasterVel) != nullptr; }))
            << "the velocity stays hidden once the master is enabled";
        const struct {
            int id;
            const char* typed;
        } typed[] = {{kVirtualMasterVel, "3000"},
                     {kVirtualMasterAccel, "50000"},
                     {kVirtualMasterDecel, "60000"},
                     {kVirtualMasterDist, "7000"}};
        for (const auto& t : typed) {
            QLineEdit* f = field(t.id);
            ASSERT_NE(f, nullptr) << "no field " << t.id << " on the Virtual Master page";
            hands::Type(f, QString::fromLatin1(t.typed));
        }

        CoRegistry& reg = made->GetCoRegistry();
        auto projectValue = [&](const char* name) -> int64_t {
            const std::vector<RegistryIdType> at = PathOf(reg, name);
            RegistryIdType address[MAX_REGISTRY_DEPTH] = {};
            std::copy(at.begin(), at.end(), address);
            TqlVariant v;
            int64_t n = -1;
            if (made->GetRegistry()->GetAttribute(address, ATTR_cvxValue, v) != S_OK || !VariantToInt64(v, n)) return -1;
            return n;
        };
        auto driveValue = [&](const char* name) { return DriveValue(drive, SimPathIds(PathOf(reg, name))); };
        const char* settings[] = {"VirtualMaster.VirtualMasterEnable", "VirtualMaster.Vel", "VirtualMaster.Accel",
                                  "VirtualMaster.Decel", "VirtualMaster.Dist"};
        std::map<std::string, int64_t> project;
        for (const char* name : settings) {
            project[name] = projectValue(name);
            ASSERT_GT(project[name], 0) << name << ": the project did not take what was typed";
            // The drive still holds the downloaded value: typing wrote nothing.
            EXPECT_NE(driveValue(name), project[name]) << name;
        }

        ASSERT_TRUE(ProcessUntil([&] { return menus::Enabled(frame, "&Device", "&Update Drive"); }))
            << "Update Drive stays greyed after the settings changed online";
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Update Drive"));
        for (const char* name : settings)
            EXPECT_TRUE(ProcessUntil([&] { return driveValue(name) == project[name]; }))
                << name << ": the drive holds " << driveValue(name) << ", the project " << project[name] << "\n"
                << AllBoxes();
        EXPECT_FALSE(menus::Enabled(frame, "&Device", "&Update Drive")) << "an update still waits after it";

        QAbstractButton* plus = nullptr;
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String(">") && b->isVisible()) plus = b;
        ASSERT_NE(plus, nullptr) << "no > button on the Virtual Master page";
        ASSERT_TRUE(ProcessUntil([&] { return plus->isEnabled(); })) << "> stays greyed online";
        const int64_t start = driveValue("MasterAxis.PosnFeedback");
        QTest::mousePress(plus, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return driveValue("MasterAxis.PosnFeedback") > start; }))
            << "the master stands while > is held";
        QTest::mouseRelease(plus, Qt::LeftButton);
        EXPECT_TRUE(ProcessUntil([&] { return driveValue("MasterAxis.VelFeedback") == 0; })) << AllBoxes();
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        EXPECT_TRUE(made->IsConnected());
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
        Quit();
    }

    TempHome home;
    MainFrame* frame = nullptr;
    std::string path;
    std::vector<std::string> boxes;
    int nvmAnswer = IDNO;
    plat::MessageBoxAnswerer m_previous;
    std::unique_ptr<SimDevice> m_drive;
    bool m_inputOn = false;  // the drive's enable input was switched on
    std::unique_ptr<AServerApp> m_app;
};

TEST_F(UserRoad, TheReadmesStepsFromNewProjectToReopenedUpload) {
    // Step 2: File > New, Kor-3 > Kor-3 Setup; values typed on its Setup page.
    // The device scripts/run started: the test makes it change a value and
    // go off the line and back, as a drive does.
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserRoad-", "road.kor3", made));
    SimDevice& drive = *m_drive;
    AServerApp& app = *m_app;
    ZentarView* view = ViewOf(made);
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(Open(view, "Setup"));
    for (const auto& [label, value] : Typed())
        ASSERT_TRUE(hands::Enter(view, QString::fromStdString(label), QString::fromStdString(value))) << label;
    EXPECT_EQ(SetupValues(made), Typed());
    EXPECT_EQ(ConnectionPane(view), "Disconnected");

    // Steps 3 and 4: the toolbar's Download; in the scanner, the device's
    // address typed as the range, Start Scan, its row, OK. The project is
    // online.
    hands::ScannerVisit download;
    hands::InScannerPick(&download, kLocalhost, "127.0.0.1", "1");
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Download")));
    EXPECT_EQ(download.title, "Download to Device ID 1");
    ASSERT_TRUE(download.listed);
    ASSERT_TRUE(made->IsConnected()) << AllBoxes();
    EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_OK) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(view) == "Connected"; })) << ConnectionPane(view);

    // The Status page shows what the drive reports, and follows it.
    ASSERT_NO_FATAL_FAILURE(Open(view, "Status"));
    QLineEdit* bus = hands::Field(view, QStringLiteral("Bus Voltage"));
    ASSERT_NE(bus, nullptr);
    auto busVoltage = [&](int volts) {
        SetSimValue(drive, made->GetCoRegistry(), "MotorAxis.BusVoltage", volts);
        return ProcessUntil([&] { return bus->text() == QString::number(volts); });
    };
    EXPECT_TRUE(busVoltage(0)) << bus->text().toStdString();
    EXPECT_TRUE(busVoltage(325)) << bus->text().toStdString();

    // The drive goes off the line: the program says so, in a box and in the
    // status bar, and lets it go.
    ASSERT_TRUE(drive.Cmd(R"({"cmd":"fault","kind":"timeout","count":-1})"));
    ASSERT_TRUE(drive.Cmd(R"({"cmd":"drop"})"));
    auto said = [&] {
        for (const std::string& b : boxes)
            if (b.rfind("Disconnecting", 0) == 0 && b.find("Check your connections") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(ProcessUntil(said, 120000)) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return !made->IsConnected() && ConnectionPane(view) == "Disconnected"; }, 60000))
        << ConnectionPane(view);

    // Back on the line, the toolbar's Reconnect takes the project online
    // again, and the Status page follows the drive again.
    ASSERT_TRUE(drive.Cmd(R"({"cmd":"clear_faults"})"));
    boxes.clear();
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Reconnect")));
    ASSERT_TRUE(ProcessUntil([&] { return made->IsConnected() == TRUE; })) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(view) == "Connected"; })) << ConnectionPane(view);
    // Only the question whether the drive's non-volatile values come too.
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("upload the NVM values"), std::string::npos) << AllBoxes();
    ASSERT_NO_FATAL_FAILURE(Open(view, "Status"));
    bus = hands::Field(view, QStringLiteral("Bus Voltage"));
    ASSERT_NE(bus, nullptr);
    EXPECT_TRUE(busVoltage(560)) << bus->text().toStdString();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_FALSE(made->IsConnected());

    // Step 5: a second new project, given the drive's Modbus Id on its
    // Setup page, takes the drive's project with Device > Upload Drive
    // through the same scanner.
    ZentarBaseDoc* copy = NewKor3();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(ViewOf(copy)));
    boxes.clear();
    hands::ScannerVisit upload;
    hands::InScannerPick(&upload, kLocalhost, "127.0.0.1", "1");
    ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
    EXPECT_EQ(upload.title, "Upload from Device ID 1");
    ASSERT_TRUE(upload.listed);
    EXPECT_TRUE(copy->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_EQ(SetupValues(copy), Typed()) << AllBoxes();
    // Only the question whether the drive's non-volatile values come too.
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("upload the NVM values"), std::string::npos) << AllBoxes();

    // Step 6: Save (toolbar), File > Close, and the file opened again from
    // the File menu's recent files.
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Save")));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    auto open = [&](ZentarBaseDoc* doc) {
        for (const auto& t : app.GetTemplates())
            for (auto* d : t->GetDocuments())
                if (d == doc) return true;
        return false;
    };
    // (The program's own event loop deletes the closed window; the test's
    // waits delete it themselves.)
    ASSERT_TRUE(ProcessUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !open(copy);
        }));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&1 " + path));
    ASSERT_TRUE(ProcessUntil([&] { return Active() && Active()->GetPathName() == path; }));
    EXPECT_EQ(SetupValues(Active()), Typed());
    ExpectOpenedAtTopLeft(ViewOf(Active())->GetSoftView(), "Setup, reopened");

    Quit();
}

// Online to the Kor-4 drive scripts/run --sim=kor4 started (this suite
// runs only there): a new Kor-4 project downloaded through the scanner opens
// its Graph page without an error, Run captures on the drive until the page
// reads it filled and triggered, and a Reconnect with the page shown asks
// only whether the drive's non-volatile values come too (the page reads the
// drive's peak current once the reconnect has let the line go); the page
// opened again captures again.
class Kor4Road : public UserRoad {};

TEST_F(Kor4Road, OnlineTheGraphPageCapturesAndStaysQuietThroughAReconnect) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        StartWithANewProject("CaldxKor4Graph-", "graph.kor4", made, QStringLiteral("Kor-4 Setup")));
    ASSERT_NO_FATAL_FAILURE(DownloadAndOpenTheGraphPage(made));
    ZentarView* view = ViewOf(made);
    auto button = [&](const char* text) -> QPushButton* {
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == QLatin1String(text)) return b;
        return nullptr;
    };
    auto shows = [&](const char* text) {
        for (QLabel* l : view->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == QLatin1String(text)) return true;
        return false;
    };
    QPointer<QPushButton> run;
    ASSERT_TRUE(ProcessUntil([&] { return (run = button("Run")) && run->isEnabled(); }));
    auto armed = [&](int times) {
        return m_drive->Command(R"({"cmd":"regdev_graph"})").find("\"armed\": " + std::to_string(times)) !=
               std::string::npos;
    };
    run->click();
    EXPECT_TRUE(ProcessUntil([&] { return armed(1) && shows("Filled and Triggered"); }));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_TRUE(ProcessUntil([&] { return ConnectionPane(view) == "Disconnected"; })) << ConnectionPane(view);
    boxes.clear();
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Reconnect")));
    ASSERT_TRUE(ProcessUntil([&] { return made->IsConnected() == TRUE; })) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(view) == "Connected"; })) << ConnectionPane(view);
    // The page, opened again after the reconnect (which leaves the project
    // at its root), captures again.
    ASSERT_NO_FATAL_FAILURE(Open(view, "Graph"));
    ASSERT_TRUE(ProcessUntil([&] { return (run = button("Run")) && run->isEnabled(); }));
    run->click();
    EXPECT_TRUE(ProcessUntil([&] { return armed(2) && shows("Filled and Triggered"); }))
        << m_drive->Command(R"({"cmd":"regdev_graph"})") << " " << AllBoxes();
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("upload the NVM values"), std::string::npos) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
}

}  // namespace


// Online to the drive scripts/run started: a saved project downloaded,
// disconnected and taken online again with the toolbar's Reconnect (the
// drive's non-volatile values not asked for) holds nothing the user did not
// save, so File > Close asks no question.
TEST_F(UserRoad, OnlineAReconnectLeavesASavedProjectUnchanged) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserReconnect-", "reconnect.kor3", made));
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(ViewOf(made)));
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Save")));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    EXPECT_FALSE(made->IsProjectModified());
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));
    EXPECT_FALSE(made->IsProjectModified()) << "after the download";
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_FALSE(made->IsProjectModified()) << "after Disconnect";
    boxes.clear();
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Reconnect")));
    ASSERT_TRUE(ProcessUntil([&] { return made->IsConnected() == TRUE; })) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(ViewOf(made)) == "Connected"; }));
    EXPECT_FALSE(made->IsProjectModified()) << "after Reconnect";
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_FALSE(made->IsProjectModified()) << "after the second Disconnect";
}

// Online to the drive scripts/run started, which holds what a drive holds:
// a new project downloaded through the scanner opens its Graph page online
// without an error (the page reads the drive's peak current), and stays
// online.
TEST_F(UserRoad, OnlineTheGraphPageReadsTheDrivesPeakCurrent) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserGraph-", "graph.kor3", made));
    ASSERT_NO_FATAL_FAILURE(DownloadAndOpenTheGraphPage(made));
    ZentarView* view = ViewOf(made);
    EXPECT_TRUE(made->IsConnected());
    EXPECT_EQ(ConnectionPane(view), "Connected");
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
}

// Online to the drive scripts/run started, which holds a bus voltage of its
// own, over each line the program reaches it by (Modbus TCP and the serial
// line): the Status page opened after a download shows the value the drive
// holds, and follows a change while it is shown, each by the time the drive
// has answered the program's third read of it (the reply to the second is
// decoded, and the page told, before the third goes out).
TEST_F(UserRoad, OnlineTheStatusPageFollowsTheDriveWhileShown) {
    ASSERT_NO_FATAL_FAILURE(ReachTheDrive());
    SimDevice& drive = *m_drive;
    ASSERT_NO_FATAL_FAILURE(Start("CaldxUserStatus-"));
    AServerApp& app = *m_app;
    const std::string ini = GetINIFileName();

    struct Line {
        const char* name;
        const char* address;  // the scanner's row
        const char* scanEthernet;
    };
    for (const Line& line : {Line{"Modbus TCP", "127.0.0.1", "1"}, Line{"serial", "COM 1:", "0"}}) {
        SCOPED_TRACE(line.name);
        // Over the serial line the scanner offers that line alone.
        WritePrivateProfileString("Scanner", "Scan Ethernet", line.scanEthernet, ini.c_str());
        path = home.File(std::string("status-") + line.scanEthernet + ".kor3");
        ZentarBaseDoc* made = NewKor3();
        ASSERT_NE(made, nullptr);
        ZentarView* view = ViewOf(made);
        ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
        const std::string busPath = SimPathIds(PathOf(made->GetCoRegistry(), "MotorAxis.BusVoltage"));
        const std::string feedbackPath = SimPathIds(PathOf(made->GetCoRegistry(), "MotorAxis.PosnFeedback"));
        auto readsOf = [&](const std::string& at) { return DriveReads(drive, at); };
        auto reads = [&] { return readsOf(busPath); };
        auto held = [&] { return static_cast<int>(DriveValue(drive, busPath)); };
        QLineEdit* bus = nullptr;
        // The field shows volts once the drive has answered three reads since from.
        auto follows = [&](int volts, int from) {
            const QString shown = QString::number(volts);
            ProcessUntil([&] { return bus->text() == shown || reads() >= from + 3; }, 60000);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return bus->text() == shown;
        };

        ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made, line.address));

        // What the drive holds when the page opens.
        const int before = held();
        ASSERT_GT(before, 0) << "the drive holds a bus voltage of its own";
        const int opened = reads();
        ASSERT_GE(opened, 0);
        ASSERT_NO_FATAL_FAILURE(Open(view, "Status"));
        bus = hands::Field(view, QStringLiteral("Bus Voltage"));
        ASSERT_NE(bus, nullptr);
        EXPECT_TRUE(follows(before, opened)) << bus->text().toStdString() << " shown, the drive holds " << before;

        // A change while the page is shown, as the drive's supply sags.
        int from = reads();
        SetSimValue(drive, made->GetCoRegistry(), "MotorAxis.BusVoltage", before - 25);
        EXPECT_TRUE(follows(before - 25, from)) << bus->text().toStdString() << " shown, the drive holds " << before - 25;

        // Opened again, the page shows what the drive holds and follows it.
        ASSERT_NO_FATAL_FAILURE(Open(view, "Setup"));
        from = reads();
        SetSimValue(drive, made->GetCoRegistry(), "MotorAxis.BusVoltage", before - 10);
        ASSERT_NO_FATAL_FAILURE(Open(view, "Status"));
        bus = hands::Field(view, QStringLiteral("Bus Voltage"));
        ASSERT_NE(bus, nullptr);
        EXPECT_TRUE(follows(before - 10, from)) << bus->text().toStdString() << " shown, the drive holds " << before - 10;
        from = reads();
        SetSimValue(drive, made->GetCoRegistry(), "MotorAxis.BusVoltage", before + 5);
        EXPECT_TRUE(follows(before + 5, from)) << bus->text().toStdString() << " shown, the drive holds " << before + 5;

        // Left, the page's values are no longer read, while the status bar's
        // position still is.
        ASSERT_NO_FATAL_FAILURE(Open(view, "Setup"));
        QCoreApplication::processEvents();
        const int left = reads();
        const int feedback = readsOf(feedbackPath);
        ASSERT_GE(feedback, 0);
        EXPECT_TRUE(ProcessUntil([&] { return readsOf(feedbackPath) >= feedback + 3; }, 60000));
        EXPECT_LE(reads(), left + 1) << "the bus voltage is still read with the Status page left";
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
        // The drive as it was, for the next line.
        SetSimValue(drive, made->GetCoRegistry(), "MotorAxis.BusVoltage", before);
        app.CloseAllDocuments(TRUE);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    WritePrivateProfileString("Scanner", "Scan Ethernet", nullptr, ini.c_str());
    Quit();
}

// Online to the drive scripts/run started: a new project downloaded, a second
// one uploads the drive's project and answers Yes to taking the drive's
// non-volatile values too. A Kor-3 keeps no table of them: the upload keeps
// what it read (the Setup values typed in the first), stays online and says
// nothing went wrong, since nothing did.
TEST_F(UserRoad, OnlineAnUploadWithTheNvmValuesKeepsWhatItRead) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserNvm-", "nvm.kor3", made));
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(Open(view, "Setup"));
    for (const auto& [label, value] : Typed())
        ASSERT_TRUE(hands::Enter(view, QString::fromStdString(label), QString::fromStdString(value))) << label;
    hands::ScannerVisit download;
    hands::InScannerPick(&download, kLocalhost, "127.0.0.1", "1");
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Download")));
    ASSERT_TRUE(made->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));

    ZentarBaseDoc* copy = NewKor3();
    ASSERT_NE(copy, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(ViewOf(copy)));
    boxes.clear();
    nvmAnswer = IDYES;
    hands::ScannerVisit upload;
    hands::InScannerPick(&upload, kLocalhost, "127.0.0.1", "1");
    ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
    ASSERT_TRUE(upload.listed);
    EXPECT_TRUE(copy->IsConnected()) << AllBoxes();
    // Only the question whether the drive's non-volatile values come too.
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("upload the NVM values"), std::string::npos) << AllBoxes();
    EXPECT_EQ(SetupValues(copy), Typed()) << AllBoxes();
    if (copy->IsConnected()) {
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    }
    Quit();
}

// Online to the drive scripts/run started, a new project downloaded with its
// virtual master enabled and given a velocity on the Virtual Master page: the
// page's ">" held down runs the drive's virtual master at it, and
// let go, the drive takes the stop and the master stands, with nothing to
// tell the user. The status bar's position goes on being read while the
// button is held and after.
TEST_F(UserRoad, OnlineTheVirtualMastersHeldJogStopsWhenLetGo) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserMaster-", "master.kor3", made));
    SimDevice& drive = *m_drive;
    ZentarView* view = ViewOf(made);
    // On the Virtual Master page the master is enabled and its velocity
    // typed (a new project's master is off, at velocity 0).
    ASSERT_NO_FATAL_FAILURE(Open(view, "Virtual Master"));
    QWidget* page = view->GetSoftView()->GetWindow();
    QAbstractButton* enable = nullptr;
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
        if (b->property("ctrlId").toInt() == kVirtualMasterEnable && b->isVisibleTo(page)) enable = b;
    ASSERT_NE(enable, nullptr) << "no enable switch on the Virtual Master page";
    if (!enable->isChecked()) enable->click();
    QLineEdit* velocity = nullptr;
    ASSERT_TRUE(ProcessUntil([&] {
        for (QLineEdit* f : page->findChildren<QLineEdit*>())
            if (f->property("ctrlId").toInt() == kVirtualMasterVel && f->isVisibleTo(page) && f->isEnabled()) velocity = f;
        return velocity != nullptr;
    })) << "the velocity stays hidden once the master is enabled";
    hands::Type(velocity, QStringLiteral("4000"));
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));

    auto heldAt = [&](const char* name) { return DriveValue(drive, SimPathIds(PathOf(made->GetCoRegistry(), name))); };
    const std::string feedbackPath = SimPathIds(PathOf(made->GetCoRegistry(), "MotorAxis.PosnFeedback"));
    auto feedbackReads = [&] { return DriveReads(drive, feedbackPath); };

    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Open(view, "Virtual Master"));
    QAbstractButton* plus = nullptr;
    for (QAbstractButton* b : view->GetSoftView()->GetWindow()->findChildren<QAbstractButton*>())
        if (b->text() == QLatin1String(">") && b->isVisible()) plus = b;
    ASSERT_NE(plus, nullptr) << "no > button on the Virtual Master page";
    ASSERT_TRUE(ProcessUntil([&] { return plus->isEnabled(); })) << "> stays greyed online";

    const int64_t start = heldAt("MasterAxis.PosnFeedback");
    QTest::mousePress(plus, Qt::LeftButton);
    // The master runs while the button is held, and the status bar's reads go on.
    EXPECT_TRUE(ProcessUntil([&] { return heldAt("MasterAxis.PosnFeedback") > start; })) << AllBoxes();
    int reads = feedbackReads();
    EXPECT_TRUE(ProcessUntil([&] { return feedbackReads() >= reads + 3; }, 60000)) << "polling stopped while held";
    QTest::mouseRelease(plus, Qt::LeftButton);
    // Let go, the drive took the stop: the master stands.
    EXPECT_TRUE(ProcessUntil([&] { return heldAt("MasterAxis.VelFeedback") == 0; })) << AllBoxes();
    const int64_t stood = heldAt("MasterAxis.PosnFeedback");
    reads = feedbackReads();
    EXPECT_TRUE(ProcessUntil([&] { return feedbackReads() >= reads + 3; }, 60000)) << "polling stopped after the stop";
    EXPECT_EQ(heldAt("MasterAxis.PosnFeedback"), stood) << "the master still moves after the stop";
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(made->IsConnected());
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    Quit();
}

// Online to the drive scripts/run started: the virtual master's settings
// typed on its page reach the drive by Device > Update Drive.
TEST_F(UserRoad, OnlineSettingsTypedOnAPageReachTheDriveByUpdate) {
    TypedOnlineReachesTheDriveByUpdate("CaldxUserUpdate-", "update.kor3", QStringLiteral("Kor-3 Setup"));
}

// The same beside the Kor-4 drive of scripts/run --sim=kor4.
TEST_F(Kor4Road, OnlineSettingsTypedOnAPageReachTheDriveByUpdate) {
    TypedOnlineReachesTheDriveByUpdate("CaldxKor4Update-", "update.kor4", QStringLiteral("Kor-4 Setup"));
}

// A program typed into its page's editor as a user types it stays as typed:
// once the page has been left and shown again, the editor's Undo (Ctrl+Z)
// has nothing to take back (the text the page put into the editor is no
// edit of the user's), so the program is not emptied; Save keeps it, the
// toolbar's Download carries it to the drive scripts/run started, and a
// second new project's Upload brings it back as typed.
TEST_F(UserRoad, AProgramTypedOnItsPageStaysThroughUndoSaveDownloadAndUpload) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserProgram-", "program.kor3", made));
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    UApp3CommonInstances* programs = ProgramsOf(made);
    ASSERT_NE(programs, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Motion Programs")));
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("New Program")));
    ASSERT_EQ(programs->Instances().size(), 1u) << AllBoxes();
    const QString caption = QString::fromStdString(programs->Instances()[0]->GetCaption());
    CoSvcObjEditCtrl* editor = nullptr;
    auto showProgram = [&] {
        editor = nullptr;
        if (!hands::ClickNode(view, caption)) return false;
        return ProcessUntil([&] {
            editor = view->findChild<CoSvcObjEditCtrl*>();
            return editor && editor->isVisible();
        });
    };
    ASSERT_TRUE(showProgram());
    editor->setFocus();
    for (const char* line : {"Jog.1.InitiateJogPlus", "Wait For Time 100", "Jog.1.Stop"}) {
        QTest::keyClicks(editor, QString::fromLatin1(line));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    const std::string typed = editor->text().toStdString();
    ASSERT_NE(typed.find("Wait For Time 100"), std::string::npos) << typed;

    // Another page, then the program's again: Undo leaves the text whole.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Status")));
    ASSERT_TRUE(showProgram());
    EXPECT_EQ(editor->text().toStdString(), typed);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->text().toStdString(), typed);

    // Saved, downloaded and uploaded into a second project, as typed.
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Save")));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    auto programText = [&](ZentarBaseDoc* doc) {
        UApp3CommonInstances* in = ProgramsOf(doc);
        auto* p = in && !in->Instances().empty() ? dynamic_cast<UApp3ProgramBase*>(in->Instances()[0]) : nullptr;
        return p ? p->GetText() : std::string("<no program>");
    };
    EXPECT_EQ(programText(made), typed);
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ZentarBaseDoc* copy = NewKor3();
    ASSERT_NE(copy, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(ViewOf(copy)));
    hands::ScannerVisit upload;
    hands::InScannerPick(&upload, kLocalhost, "127.0.0.1", "1");
    ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
    ASSERT_TRUE(upload.listed);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_EQ(programText(copy), typed) << AllBoxes();
    Quit();
}

// Online to the drive scripts/run started: a new project with a program made
// by the toolbar's New Program, downloaded; the program's Run asks the drive
// whether the program may run while the drive is disabled, as the drive at
// rest is, and tells the user so instead of an internal error.
TEST_F(UserRoad, OnlineAProgramsRunAsksTheDriveWhetherItMayRun) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserRun-", "run.kor3", made));
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    UApp3Program* program = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewProgramDownloadedAndShown(made, program));
    boxes.clear();
    EXPECT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdRun), 1);
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes[0], "FYI: Drive must be enabled to run a program(or RunAnytime set).\n");
    EXPECT_TRUE(made->IsConnected());
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    Quit();
}

// Online to the drive scripts/run started, its enable input switched on as
// it is wired on a bench: a downloaded program's Run starts the program, and
// the drive reports it running.
TEST_F(UserRoad, OnlineAProgramRunsOnADriveWhoseEnableInputIsOn) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserEnabled-", "enabled.kor3", made));
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    UApp3Program* program = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewProgramDownloadedAndShown(made, program, {"Wait For Time 600"}));

    // The drive's input on: the drive says it is enabled, and nothing runs yet.
    ASSERT_NO_FATAL_FAILURE(SwitchTheEnableInputOn(made));
    auto running = [&] { return ReadFromTheDrive(made, "Program.AnyActive") == 1; };
    auto ranOut = [&] { return ReadFromTheDrive(made, "Program.AnyActive") == 0; };
    EXPECT_TRUE(ranOut());

    boxes.clear();
    EXPECT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdRun), 1);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(ProcessUntil(running)) << "the drive does not report the program running";
    // Its Stop ends it.
    EXPECT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdStop), 1);
    EXPECT_TRUE(ProcessUntil(ranOut)) << "the drive still runs the program";
    EXPECT_TRUE(made->IsConnected());
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    Quit();
}

// Online to the drive scripts/run started, its enable input on: a program
// typed on its page and downloaded. The editor's where-am-I button shows the
// statement the drive's program stands at, with the caret and the margin's
// arrow: its first statement before it ran, the End behind its last
// statement once the editor's Run button has run it to its end.
TEST_F(UserRoad, OnlineWhereAmIShowsTheStatementTheDrivesProgramStandsAt) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserWhereAmI-", "whereami.kor3", made));
    SimDevice& drive = *m_drive;
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    UApp3CommonInstances* programs = ProgramsOf(made);
    ASSERT_NE(programs, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Motion Programs")));
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("New Program")));
    ASSERT_EQ(programs->Instances().size(), 1u) << AllBoxes();
    const QString caption = QString::fromStdString(programs->Instances()[0]->GetCaption());
    CoSvcObjEditCtrl* editor = nullptr;
    auto showProgram = [&] {
        editor = nullptr;
        if (!hands::ClickNode(view, caption)) return false;
        return ProcessUntil([&] {
            editor = view->findChild<CoSvcObjEditCtrl*>();
            return editor && editor->isVisible();
        });
    };
    ASSERT_TRUE(showProgram());
    editor->setFocus();
    for (const char* line : {"' the jog, a while", "Jog.1.InitiateJogPlus", "Wait For Time 0.5", "Jog.1.Stop"}) {
        QTest::keyClicks(editor, QString::fromLatin1(line));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));
    ASSERT_TRUE(showProgram());
    auto* program = dynamic_cast<UApp3Program*>(made->GetUApp()->GetUappCurrent());
    ASSERT_NE(program, nullptr);
    // The caret elsewhere first, so that only the where-am-I can bring it.
    auto whereAmI = [&] {
        editor->SetCaret(1, 0);
        boxes.clear();
        return hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_WHERE_AM_I);
    };
    ASSERT_TRUE(whereAmI());
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(editor->CaretLine(), 2);
    EXPECT_EQ(program->GetWhereAmILine(), 2);

    ASSERT_NO_FATAL_FAILURE(SwitchTheEnableInputOn(made));
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_RUN));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    std::vector<RegistryIdType> active = PathOf(made->GetCoRegistry(), "Program.AnyActive");
    active.resize(MAX_REGISTRY_DEPTH, 0);
    auto anyActive = [&] {
        TqlVariant v;
        return made->GetRegistry()->ReadDirect(active.data(), v, static_cast<OnlineValueStorageEnum>(0), 0) == S_OK
                   ? static_cast<int>(v)
                   : -1;
    };
    // The run ends on its own: the drive reports no program running and
    // its program standing past its first word.
    const std::string at = SimPathIds(PathOf(made->GetCoRegistry(), "Program.0.CurrentIP"));
    ASSERT_TRUE(ProcessUntil([&] { return anyActive() == 0 && DriveValue(drive, at) > 0; })) << AllBoxes();
    ASSERT_TRUE(whereAmI());
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    // The End the program ends with follows its last statement.
    EXPECT_EQ(editor->CaretLine(), editor->LineCount());
    EXPECT_EQ(program->GetWhereAmILine(), editor->LineCount());
    EXPECT_EQ(editor->LineText(editor->LineCount() - 1).rfind("Jog.1.Stop", 0), 0u) << editor->WholeText();
    // The page's status bar says the run ended there, at the program's end.
    auto* page = view->findChild<CoSvcToolBarCtrl*>();
    ASSERT_NE(page, nullptr);
    const std::string ended = "The run ended at the program's end (line " + std::to_string(editor->LineCount()) + ").";
    EXPECT_TRUE(ProcessUntil([&] { return page->GetStatusBarText() == ended; })) << page->GetStatusBarText();
    // The toolbar's where-am-I, which would follow a program task's state,
    // is greyed online: the drive's description data tell no such state. Its
    // tip says so and names the page's own.
    QAction* global = nullptr;
    for (QAction* a : frame->ToolBar()->actions())
        if (a->data().toUInt() == CUAppKor3::kCmdWhereAmI) global = a;
    ASSERT_NE(global, nullptr);
    frame->UpdateToolbarButtons();
    EXPECT_FALSE(global->isEnabled());
    EXPECT_NE(global->toolTip().toStdString().find("tell no program task state to follow"), std::string::npos)
        << global->toolTip().toStdString();
    EXPECT_NE(global->statusTip().toStdString().find("the program page's Where Am I"), std::string::npos)
        << global->statusTip().toStdString();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    Quit();
}

// Online to the drive scripts/run started, its enable input on: an index
// added with Indexes' New Index and given its distance and velocity on its
// page, two user variables chosen on the User Variables page, and a program
// typed on its page that runs the index, adds to a variable in a loop once
// the index is complete, and waits. Downloaded, the editor's Run runs the program on
// the drive: the Status page's position feedback moves on from where it
// stood, the drive reports the variable the program set, and the editor's
// where-am-I shows the wait the program stands at; the editor's Stop ends
// the run there.
TEST_F(UserRoad, OnlineAProgramTypedInTheEditorMovesTheAxisAndSetsAVariable) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserMoves-", "moves.kor3", made));
    SimDevice& drive = *m_drive;
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Indexes")));
    ASSERT_NE(pageedits::AddAnInstance(view, made->GetUApp(),
                                       made->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idIndexes)),
              nullptr)
        << AllBoxes();
    for (const auto& [field, typed] : {std::pair{kIndexDistField, "0.5"}, std::pair{kIndexVelField, "60"}}) {
        auto* edit = pageedits::ControlIn<QLineEdit>(view->GetSoftView()->GetWindow(), field);
        ASSERT_NE(edit, nullptr) << field;
        hands::Type(edit, QString::fromLatin1(typed));  // revolutions, revolutions a minute
    }
    ASSERT_NO_FATAL_FAILURE(ChooseTwoUserVariables(view));
    const QString caption =
        NewProgramTyped(made, {"' the index, then a count", "Index.0.Initiate", "Wait For Index.0.CommandComplete",
                               "For Count = 1 To 3", "Var.1.Value = Var.1.Value + 4", "Next", "Wait For Time 600"});
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));

    ASSERT_NO_FATAL_FAILURE(SwitchTheEnableInputOn(made));

    ASSERT_NO_FATAL_FAILURE(Open(view, "Status"));
    QLineEdit* position = hands::Field(view, QStringLiteral("Posn Feedback"));
    ASSERT_NE(position, nullptr);
    // It shows where the drive stands (in revolutions at four decimals).
    const double stood = static_cast<double>(ReadFromTheDrive(made, "MotorAxis.PosnFeedback")) / 10000;
    auto shows = [&](double revs) { return std::abs(position->text().toDouble() - revs) < 0.00005; };
    ASSERT_TRUE(ProcessUntil([&] { return shows(stood); })) << position->text().toStdString() << " for " << stood;
    ASSERT_EQ(ReadFromTheDrive(made, "Var.1.Value"), 0);

    CoSvcObjEditCtrl* editor = ShowProgram(view, caption);
    ASSERT_NE(editor, nullptr);
    auto* program = dynamic_cast<UApp3Program*>(made->GetUApp()->GetUappCurrent());
    ASSERT_NE(program, nullptr);
    boxes.clear();
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_RUN));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    // The program reaches its wait: the index is complete and the variable set.
    EXPECT_TRUE(ProcessUntil([&] { return ReadFromTheDrive(made, "Var.1.Value") == 12; }))
        << AllBoxes() << ReadFromTheDrive(made, "Var.1.Value") << drive.Cmd(R"({"cmd":"regdev_programs"})");
    EXPECT_EQ(ReadFromTheDrive(made, "Program.AnyActive"), 1);
    EXPECT_EQ(ReadFromTheDrive(made, "Index.0.CommandComplete"), 1);

    // The where-am-I shows the wait, the caret elsewhere first.
    editor->SetCaret(1, 0);
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_WHERE_AM_I));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(program->GetWhereAmILine(), 7) << editor->WholeText();
    EXPECT_EQ(editor->CaretLine(), 7);

    // The Status page shows the axis where the index took it: its distance on.
    ASSERT_NO_FATAL_FAILURE(Open(view, "Status"));
    position = hands::Field(view, QStringLiteral("Posn Feedback"));
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(ProcessUntil([&] { return shows(stood + 0.5); })) << stood << " then " << position->text().toStdString();

    // The editor's Stop ends the run where it stands.
    editor = ShowProgram(view, caption);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_STOP));
    EXPECT_TRUE(ProcessUntil([&] { return ReadFromTheDrive(made, "Program.AnyActive") == 0; }));
    editor->SetCaret(1, 0);
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_WHERE_AM_I));
    EXPECT_EQ(program->GetWhereAmILine(), 7);
    // The page's status bar says the Stop ended the run there.
    auto* page = view->findChild<CoSvcToolBarCtrl*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(ProcessUntil(
        [&] { return page->GetStatusBarText() == "The run was stopped by Stop at line 7: Wait For Time 600"; }))
        << page->GetStatusBarText();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    Quit();
}

// The statements of programs run on the drive scripts/run --sim started
// (a test of their own beside the other roads, which take long enough).
class ProgramRoad : public UserRoad {};

// Online to the drive scripts/run started, its enable input on: a cam table
// added with Cam Tables' New, two user variables chosen on the User
// Variables page, and a program typed on its page that sets a point of the
// table and reads it back into a variable. Downloaded, the editor's Run runs
// it on the drive: the drive reports the variable the program set from the
// table, its table holds the follower typed for that point (in the
// project's distance units), and the editor's where-am-I shows the wait the
// program stands at.
TEST_F(ProgramRoad, OnlineAProgramWritesAndReadsACamTablesPoint) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserCamPoint-", "campoint.kor3", made));
    SimDevice& drive = *m_drive;
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Cam Tables")));
    ASSERT_NE(pageedits::AddAnInstance(view, made->GetUApp(),
                                       made->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idCams)),
              nullptr)
        << AllBoxes();
    ASSERT_NO_FATAL_FAILURE(ChooseTwoUserVariables(view));
    const QString caption = NewProgramTyped(
        made, {"' a point of the table set, then read", "Cam[0, 2].Follower = 7.25",
               "Var.1.Value = Cam[0, 2].Follower * 4 + Cam[0, 2].Interpolation", "Wait For Time 600"});
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));

    ASSERT_NO_FATAL_FAILURE(SwitchTheEnableInputOn(made));
    // The table's blob on the drive: its kind word, then a record a point
    // (eight bytes for a master-follower table, else ten), the follower the
    // record's second four bytes.
    const std::string table = SimPathIds(PathOf(made->GetCoRegistry(), "Cam.0.CamTableArray"));
    auto followerOfPoint2 = [&]() -> int64_t {
        const std::string hex = drive.RegHex(table);
        if (hex.size() < 4) return INT64_MIN;
        const size_t record = std::stoul(hex.substr(0, 4), nullptr, 16) == 0 ? 16 : 20;
        const size_t at = 4 + 2 * record + 8;
        if (hex.size() < at + 8) return INT64_MIN;
        return static_cast<int32_t>(std::stoul(hex.substr(at, 8), nullptr, 16));
    };
    ASSERT_NE(followerOfPoint2(), INT64_MIN) << drive.RegHex(table);
    const int64_t decimals = ReadFromTheDrive(made, "DistUnits.Decimal");
    ASSERT_GE(decimals, 2);

    CoSvcObjEditCtrl* editor = ShowProgram(view, caption);
    ASSERT_NE(editor, nullptr);
    auto* program = dynamic_cast<UApp3Program*>(made->GetUApp()->GetUappCurrent());
    ASSERT_NE(program, nullptr);
    boxes.clear();
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_RUN));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return ReadFromTheDrive(made, "Var.1.Value") == 29; }))
        << AllBoxes() << ReadFromTheDrive(made, "Var.1.Value") << drive.Command(R"({"cmd":"regdev_programs"})");
    EXPECT_EQ(ReadFromTheDrive(made, "Program.AnyActive"), 1);
    EXPECT_EQ(followerOfPoint2(), 725 * static_cast<int64_t>(std::llround(std::pow(10.0, decimals - 2))))
        << drive.RegHex(table);

    EXPECT_EQ(WhereAmI(view, editor, program), 4) << editor->WholeText();
    ASSERT_NO_FATAL_FAILURE(StopDisconnectAndQuit(made, view));
}

// Online to the drive scripts/run started, its enable input on: an index
// added with Indexes' New Index, and a program typed on its page that names
// the index with a text and gives the data capture's first channel the
// address of the motor's position feedback ("@="). Downloaded, the editor's
// Run runs it on the drive: the drive holds the index's new name (the
// twelve characters the program holds, the rest of the name cleared) and
// the channel's address, and the where-am-I shows the wait the program
// stands at.
TEST_F(ProgramRoad, OnlineAProgramWritesATextAndAnAddressIntoTheDrivesVariables) {
    ASSERT_NO_FATAL_FAILURE(ReachTheDrive());
    path = home.File("textaddress.kor3");
    ASSERT_NO_FATAL_FAILURE(Start("CaldxUserTextAddress-"));
    // The user works at the system program level, at which a program may
    // write the drive's texts and addresses; the levels are left as found.
    struct Levels {
        EnumUserLevel max = TqlWinRegistry().GetUserLevel("MaxLevel"), prog = TqlWinRegistry().GetUserLevel("ProgLevel");
        ~Levels() {
            TqlWinRegistry().SetUserLevel("ProgLevel", prog);
            TqlWinRegistry().SetUserLevel("MaxLevel", max);
        }
    } levels;
    ASSERT_TRUE(TqlWinRegistry().SetUserLevel("MaxLevel", static_cast<EnumUserLevel>(15)));
    ASSERT_TRUE(TqlWinRegistry().SetUserLevel("ProgLevel", static_cast<EnumUserLevel>(15)));
    ZentarBaseDoc* made = NewKor3();
    ASSERT_NE(made, nullptr);
    SimDevice& drive = *m_drive;
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Indexes")));
    ASSERT_NE(pageedits::AddAnInstance(view, made->GetUApp(),
                                       made->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idIndexes)),
              nullptr)
        << AllBoxes();
    const QString caption =
        NewProgramTyped(made, {"' a name and an address", "Index.0.Name = \"Fast feed\"",
                               "Graph.Channel1Address @= MotorAxis.PosnFeedback", "Wait For Time 600"});
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));
    const std::string name = SimPathIds(PathOf(made->GetCoRegistry(), "Index.0.Name"));
    const std::string channel = SimPathIds(PathOf(made->GetCoRegistry(), "Graph.Channel1Address"));
    std::string feedback;
    for (RegistryIdType id : PathOf(made->GetCoRegistry(), "MotorAxis.PosnFeedback")) {
        char word[8];
        std::snprintf(word, sizeof word, "%04x", static_cast<unsigned>(id));
        feedback += word;
    }
    ASSERT_EQ(feedback.size(), 8u);
    std::string typed;  // "Fast feed" in hex, then zeros to the name's size
    for (char c : std::string("Fast feed")) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        typed += byte;
    }
    const std::string before = drive.RegHex(name);
    ASSERT_GT(before.size(), typed.size()) << before;
    typed.resize(before.size(), '0');
    ASSERT_NE(before, typed);
    ASSERT_NE(drive.RegHex(channel), feedback);

    ASSERT_NO_FATAL_FAILURE(SwitchTheEnableInputOn(made));
    CoSvcObjEditCtrl* editor = ShowProgram(view, caption);
    ASSERT_NE(editor, nullptr);
    auto* program = dynamic_cast<UApp3Program*>(made->GetUApp()->GetUappCurrent());
    ASSERT_NE(program, nullptr);
    boxes.clear();
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_RUN));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return drive.RegHex(channel) == feedback; }))
        << drive.RegHex(channel) << " for " << feedback << drive.Command(R"({"cmd":"regdev_programs"})");
    EXPECT_EQ(drive.RegHex(name), typed);
    EXPECT_EQ(ReadFromTheDrive(made, "Program.AnyActive"), 1);

    EXPECT_EQ(WhereAmI(view, editor, program), 4) << editor->WholeText();
    ASSERT_NO_FATAL_FAILURE(StopDisconnectAndQuit(made, view));
}

// Online to the drive scripts/run started, its enable input on: two user
// variables chosen on the User Variables page and a program typed on its
// page that dwells while the master goes a distance, then sets a variable.
// Downloaded, the editor's Run runs it on the drive: the where-am-I shows
// the dwell while the master (an encoder on the drive's master input)
// stands or has gone less than the distance, and the variable stays 0;
// once the master has gone the distance the drive reports the variable set
// and the where-am-I shows the wait after it.
TEST_F(ProgramRoad, OnlineAProgramDwellsWhileTheMasterGoesItsDistance) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserMasterDwell-", "masterdwell.kor3", made));
    SimDevice& drive = *m_drive;
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    ASSERT_NO_FATAL_FAILURE(ChooseTwoUserVariables(view));
    const QString caption = NewProgramTyped(
        made, {"' the master's way first", "Dwell For MasterDist 2", "Var.1.Value = 5", "Wait For Time 600"});
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));

    ASSERT_NO_FATAL_FAILURE(SwitchTheEnableInputOn(made));
    // The master's position on the drive, in its units (at their decimals).
    const std::vector<RegistryIdType> masterAt = PathOf(made->GetCoRegistry(), "MasterAxis.PosnFeedback");
    const std::string master = SimPathIds(masterAt);
    const int64_t stood = DriveValue(drive, master);
    const int64_t decimals = ReadFromTheDrive(made, "MasterDistUnits.Decimal");
    ASSERT_GE(decimals, 0);
    const int64_t unit = static_cast<int64_t>(std::llround(std::pow(10.0, static_cast<double>(decimals))));
    auto masterTo = [&](int64_t units) {
        ASSERT_NO_FATAL_FAILURE(SetSimValueAt(drive, masterAt, 4, static_cast<int>(stood + units)));
        EXPECT_TRUE(ProcessUntil([&] { return ReadFromTheDrive(made, "MasterAxis.PosnFeedback") == stood + units; }));
    };

    CoSvcObjEditCtrl* editor = ShowProgram(view, caption);
    ASSERT_NE(editor, nullptr);
    auto* program = dynamic_cast<UApp3Program*>(made->GetUApp()->GetUappCurrent());
    ASSERT_NE(program, nullptr);
    auto whereAmI = [&] { return WhereAmI(view, editor, program); };
    boxes.clear();
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_RUN));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return ReadFromTheDrive(made, "Program.AnyActive") == 1; }));
    EXPECT_EQ(whereAmI(), 2) << editor->WholeText();
    // Less than the distance, either way: it dwells on.
    ASSERT_NO_FATAL_FAILURE(masterTo(unit));
    ASSERT_NO_FATAL_FAILURE(masterTo(-unit));
    EXPECT_EQ(whereAmI(), 2);
    EXPECT_EQ(ReadFromTheDrive(made, "Var.1.Value"), 0);
    // The distance gone: the program goes on to its wait.
    ASSERT_NO_FATAL_FAILURE(masterTo(2 * unit));
    EXPECT_TRUE(ProcessUntil([&] { return ReadFromTheDrive(made, "Var.1.Value") == 5; }))
        << AllBoxes() << ReadFromTheDrive(made, "Var.1.Value") << drive.Command(R"({"cmd":"regdev_programs"})");
    EXPECT_EQ(whereAmI(), 4) << editor->WholeText();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_NO_FATAL_FAILURE(StopDisconnectAndQuit(made, view));
}

// Online to the drive scripts/run started, its enable input on (its input
// line 1 off, as nothing else is wired): two user variables chosen on the
// User Variables page and a program typed on its page that reads the
// drive's input line, sets an output line by it, then divides by a
// variable that holds 0. Downloaded, the editor's Run runs it: the drive
// reports the output line the program set, and the run ends at the
// division, which the drive cannot run. The page's status bar says that the
// run ended there, before the program's end, and the where-am-I arrow
// stands on that line.
TEST_F(ProgramRoad, OnlineARunThatEndsOnAStatementSaysWhereOnItsPage) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithANewProject("CaldxUserRunEnds-", "runends.kor3", made));
    SimDevice& drive = *m_drive;
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    ASSERT_NO_FATAL_FAILURE(ChooseTwoUserVariables(view));
    const QString caption =
        NewProgramTyped(made, {"If DriveInput.1 = On Then", "DriveOutput.1 = On", "Else", "DriveOutput.2 = On", "Endif",
                               "Var.0.Value = 5 / Var.1.Value", "Wait For Time 600"});
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));
    ASSERT_NO_FATAL_FAILURE(SwitchTheEnableInputOn(made));
    CoSvcObjEditCtrl* editor = ShowProgram(view, caption);
    ASSERT_NE(editor, nullptr);
    auto* program = dynamic_cast<UApp3Program*>(made->GetUApp()->GetUappCurrent());
    ASSERT_NE(program, nullptr);
    auto* page = view->findChild<CoSvcToolBarCtrl*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetStatusBarText(), "");
    editor->SetCaret(1, 0);
    boxes.clear();
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_RUN));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    const std::string said =
        "The run ended at line 6, before the program's end: the drive stopped the program at "
        "\"Var.0.Value = 5 / Var.1.Value\" and runs no program.";
    EXPECT_TRUE(ProcessUntil([&] { return page->GetStatusBarText() == said; }))
        << page->GetStatusBarText() << drive.Command(R"({"cmd":"regdev_programs"})");
    // The input line read, the output line set by it.
    EXPECT_EQ(DriveValue(drive, SimPathIds(PathOf(made->GetCoRegistry(), "DriveOutput.2.BitOut"))), 1)
        << drive.Command(R"({"cmd":"regdev_programs"})");
    EXPECT_EQ(DriveValue(drive, SimPathIds(PathOf(made->GetCoRegistry(), "DriveOutput.1.BitOut"))), 0);
    EXPECT_EQ(ReadFromTheDrive(made, "Program.AnyActive"), 0);
    EXPECT_EQ(program->GetWhereAmILine(), 6);
    EXPECT_EQ(editor->CaretLine(), 6);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    Quit();
}

// The Profiles page's count of profiles.
constexpr int kProfileCountList = 44255;

// Online to the Kor-4 drive scripts/run --sim=kor4 started, its enable
// input on: a project that holds two profiles (its Profiles page), whose
// states the status line tells, and a program typed on its page that
// dwells. Downloaded, the editor's Run runs it on the drive: the status line
// says "Dwell," while the program dwells, and the drive ready and idle once
// the editor's Stop has ended the run.
TEST_F(Kor4Road, OnlineTheStatusLineTellsTheDwellAProgramStandsIn) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        StartWithANewProject("CaldxKor4Dwell-", "dwell.kor4", made, QStringLiteral("Kor-4 Setup")));
    SimDevice& drive = *m_drive;
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Profiles")));
    auto* count = pageedits::ControlIn<QComboBox>(view->GetSoftView()->GetWindow(), kProfileCountList);
    ASSERT_NE(count, nullptr);
    count->setFocus();
    while (count->currentText() != QStringLiteral("2") && count->currentIndex() + 1 < count->count())
        QTest::keyClick(count, Qt::Key_Down);
    ASSERT_EQ(count->currentText(), QStringLiteral("2"));
    const QString caption = NewProgramTyped(made, {"' a dwell", "Dwell For Time 600"});
    ASSERT_FALSE(caption.isEmpty());
    // Save (toolbar), File > Close, and the file opened again from the File
    // menu's recent files: the status line follows the profiles the project
    // holds as it is opened.
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("Save")));
    ASSERT_TRUE(std::filesystem::exists(path)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    auto open = [&](ZentarBaseDoc* doc) {
        for (const auto& t : m_app->GetTemplates())
            for (auto* d : t->GetDocuments())
                if (d == doc) return true;
        return false;
    };
    ASSERT_TRUE(ProcessUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !open(made);
    }));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&1 " + path));
    ASSERT_TRUE(ProcessUntil([&] { return Active() && Active()->GetPathName() == path; }));
    made = Active();
    view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));

    ASSERT_TRUE(drive.Cmd(R"({"cmd":"enable_input","on":true})"));
    struct InputOff {  // the drive is left as it was found
        SimDevice& drive;
        ~InputOff() { drive.Cmd(R"({"cmd":"enable_input","on":false})"); }
    } off{drive};
    ASSERT_TRUE(ProcessUntil([&] { return made->IsDriveEnabled(); }));
    EXPECT_TRUE(ProcessUntil([&] { return StatusLine() == "Drive Ready and Idle"; })) << StatusLine();
    CoSvcObjEditCtrl* editor = ShowProgram(view, caption);
    ASSERT_NE(editor, nullptr);
    boxes.clear();
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_RUN));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return StatusLine().find("Dwell,") != std::string::npos; }))
        << StatusLine() << drive.Command(R"({"cmd":"regdev_programs"})");
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_STOP));
    EXPECT_TRUE(ProcessUntil([&] { return StatusLine() == "Drive Ready and Idle"; })) << StatusLine();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    Quit();
}

class OptionModuleRoad : public UserRoad {};

// Online to the drive carrying the motion option module that scripts/run
// --sim=option-module started, its enable input on: two user variables
// chosen on the User Variables page and a program typed on its page that
// writes a parameter of the host drive's menus and reads another into a
// variable. Downloaded, the editor's Run runs it on the module: the drive
// holds the parameter written, the module reports the variable set from
// the parameter read (the drive's firmware, 106, and one), and the
// where-am-I shows the wait the program stands at.
TEST_F(OptionModuleRoad, OnlineAProgramWritesAndReadsTheHostDrivesMenuParameters) {
    ZentarBaseDoc* made = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        StartWithANewProject("CaldxOptionMenu-", "menu.VRO", made, QStringLiteral("Ostrel Rk Setup")));
    SimDevice& drive = *m_drive;
    ZentarView* view = ViewOf(made);
    ASSERT_NO_FATAL_FAILURE(TypeTheDrivesModbusId(view));
    ASSERT_NO_FATAL_FAILURE(ChooseTwoUserVariables(view));
    const QString caption = NewProgramTyped(made, {"' the host drive's menus", "Menu.11.26 = 77",
                                                   "Var.1.Value = Menu.11.29 + 1", "Wait For Time 600"});
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheScanner(made));
    auto param = [&](int menu, int parameter) {
        return drive.Command(R"({"cmd":"get_param","menu":)" + std::to_string(menu) +
                             R"(,"param":)" + std::to_string(parameter) + "}");
    };
    ASSERT_EQ(param(11, 26).find("\"value\": 77"), std::string::npos) << param(11, 26);

    ASSERT_NO_FATAL_FAILURE(SwitchTheEnableInputOn(made));
    // The drive says so, and the project's online status has seen it.
    ASSERT_TRUE(ProcessUntil([&] { return made->IsDriveEnabled() && made->GetUApp()->IsDriveEnabled(); }));
    CoSvcObjEditCtrl* editor = ShowProgram(view, caption);
    ASSERT_NE(editor, nullptr);
    auto* program = dynamic_cast<UApp3Program*>(made->GetUApp()->GetUappCurrent());
    ASSERT_NE(program, nullptr);
    boxes.clear();
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_RUN));
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return ReadFromTheDrive(made, "Var.1.Value") == 107; }))
        << AllBoxes() << ReadFromTheDrive(made, "Var.1.Value") << drive.Command(R"({"cmd":"regdev_programs"})");
    EXPECT_NE(param(11, 26).find("\"value\": 77"), std::string::npos) << param(11, 26);
    EXPECT_EQ(ReadFromTheDrive(made, "Program.AnyActive"), 1);

    EXPECT_EQ(WhereAmI(view, editor, program), 4) << editor->WholeText();
    ASSERT_NO_FATAL_FAILURE(StopDisconnectAndQuit(made, view));
}
