// The page commands that start motion or hold a flag on the drive (a jog,
// the gearing and torque-mode activate buttons, the virtual master's jog,
// an index's Initiate) and those that read or write the drive straight (a
// cam table's upload, the analog input's Set Max, the motor page's Load
// from drive, the drive menu watch's Read all of an option-module project),
// driven in the running program online to the simulated drive while it
// answers late. While the start is still being
// written (the write runs the event loop), each thing a user or the line
// can do arrives: the button let go, the stop key, a second press, the line
// gone, another node chosen in the tree, the document closed. Nothing may
// hang or reach a freed object; the stop reaches the drive right after the
// start's reply, or the user is told it could not be sent; and the page's
// state is what the drive acknowledged.
#include "projmodel/PressAndHold.h"
#include "projmodel/hardware/vmRkMenuParameter.h"
#include "projmodel/io/Analog.h"
#include "projmodel/motion/CamNodes.h"
#include "projmodel/motion/CamPage.h"
#include "projmodel/motion/MotionObjectIds.h"
#include "projmodel/motion/GearingPage.h"
#include "projmodel/motion/TorqueModePage.h"
#include "projmodel/motion/UApp3Homes.h"
#include "projmodel/motion/UApp3Indexes.h"
#include "projmodel/motion/UApp3Jogs.h"
#include "projmodel/motion/UApp3Motion.h"
#include "projmodel/motion/VirtualMasterPage.h"
#include "projmodel/motion/vmIndex.h"
#include "projmodel/motion/vmJog.h"
#include "projmodel/setup/KorMotorPage.h"
#include "projmodel/setup/SetupIds.h"
#include "tests/projmodel/motion/CamTableBytes.h"
#include "tests/projmodel/motion/MotionProgramFixture.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

namespace {

using motiontest::MotionProgram;
using W = std::vector<std::string>;

// What reaches the page while its start is being written.
enum class Event { ButtonUp, Escape, StopKey, SecondPress, Offline, OtherNode, CloseDocument, NodeRemoved };

const char* Name(Event e) {
    switch (e) {
    case Event::ButtonUp: return "button up";
    case Event::Escape: return "Esc";
    case Event::StopKey: return "stop key";
    case Event::SecondPress: return "second press";
    case Event::Offline: return "line gone";
    case Event::OtherNode: return "another node chosen";
    case Event::CloseDocument: return "document closed";
    case Event::NodeRemoved: return "page's node removed";
    }
    return "?";
}

// One page under test: its node, the button that starts, the flag the
// start sets on the drive (as the drive's write log names it) and the hold
// whose state the page shows; an index has no hold (its stop is the key).
struct Target {
    const char* name;
    std::function<UAppNodeBase*()> node;
    UINT button;
    std::string flag;
    std::function<const PressAndHold*()> hold;
};

class LateDevice : public MotionProgram {
protected:
    // Until the answerer returned goes: the question whether to save is
    // answered No, every other box OK; each box is kept. Gives back the
    // answerer it replaced.
    plat::MessageBoxAnswerer AnswerNoToSaving() {
        return plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return (r.type & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK;
        });
    }
    // Until the answerer returned goes: a box is answered only once the
    // project's window of the template `kind` has closed (a modal box runs
    // the window's events meanwhile, and a close asked for while the drive
    // was awaited happens then); the question whether to save is answered
    // No, every other box OK. Each box is kept.
    plat::MessageBoxAnswerer AnswerOnceClosed(UINT kind) {
        return plat::SetMessageBoxAnswerer([this, kind](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            if ((r.type & 0xF) == MB_YESNOCANCEL) return IDNO;
            QdMultiDocTemplate* documents = app ? FindTemplate(*app, kind) : nullptr;
            if (documents && !inModalBox) {
                inModalBox = true;
                ProcessUntil([&] { return documents->GetDocuments().empty(); });
                inModalBox = false;
            }
            return IDOK;
        });
    }
    template <class Node>
    Node* FindOrAdopt(UAppNodeBase* resourcesOf) {
        if (auto* found = uapptest::FindIn<Node>(uapp->GetUappRoot())) return found;
        auto* node = new Node(uapp, view->GetSoftView(), resourcesOf->GetResourceInstance());
        uapp->GetUappRoot()->AddChild(node);
        uapp->RefreshChoiceTreeView();
        return node;
    }
    // The program with a project online to the drive, holding what the pages write.
    void Start(const char* instance, const std::function<void()>& offline = {}) {
        // The drive's late answers are awaited: a loaded machine may add
        // seconds to them, and no case here wants a command given up.
        WritePrivateProfileString("Commhub", "DirectReadTimeout", "15000", ini.c_str());
        ASSERT_NO_FATAL_FAILURE(NewKor3Project(instance));
        motion = uapptest::FindIn<UApp3Motion>(uapp->GetUappRoot());
        ASSERT_NE(motion, nullptr);
        auto* jogs = uapptest::FindIn<UApp3Jogs>(motion);
        auto* homes = uapptest::FindIn<UApp3Homes>(motion);
        auto* indexes = uapptest::FindIn<UApp3Indexes>(motion);
        ASSERT_TRUE(jogs && homes && indexes);
        ASSERT_NO_FATAL_FAILURE(AsUploaded(jogs));
        ASSERT_NO_FATAL_FAILURE(AsUploaded(homes));
        ASSERT_NE(Choose(*view, *uapp, indexes), nullptr);
        app->Frame()->SendCommand(UApp3Indexes::kCmdNewIndex);
        ASSERT_EQ(indexes->GetInstanceCount(), 1) << AllBoxes();
        jog = jogs->FindInstance(0);
        home = homes->FindInstance(0);
        index = indexes->FindInstance(0);
        gear = FindOrAdopt<UApp3Gear>(motion);
        torque = FindOrAdopt<UApp3TorqueMode>(motion);
        master = FindOrAdopt<UApp3VirtualMaster>(motion);
        ASSERT_TRUE(jog && home && index && gear && torque && master);
        other = home;
        if (offline) {
            ASSERT_NO_FATAL_FAILURE(offline());
        }
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20509, 0xAC00, vmJog::kSerialPlus}));
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20509, 0xAC00, vmJog::kSerialMinus}));
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20487, 0x8000, 0x200A}));
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20486, 0x2044}));
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20537, 0x21CE}));
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20874, 0x21CE}));
        for (RegistryIdType item : {0x200D, 0x2016, 0x243A}) ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {0x50BD, item}));
        for (RegistryIdType item : {0x2010, 0x2555, 0x2556, 0x2557, 0x2558})
            ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20509, 0xAC00, item}));
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20509, 0x2564}));
        for (RegistryIdType item : {8270, 8271, 8360}) ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {20486, item}));
        ASSERT_TRUE(GoOnline(*doc, *uapp)) << doc->GetStream()->GetLastStatusText();
    }
    // The program with an option-module project online to the drive, the
    // drive's parameter channel open with the line; its drive menu watch
    // and, as the other node, the drive-initialise program.
    void StartOptionModule(const char* instance) {
        WritePrivateProfileString("Commhub", "DirectReadTimeout", "15000", ini.c_str());
        ASSERT_NO_FATAL_FAILURE(NewProject(instance, kRkTemplate, QStringLiteral("Ostrel Rk Setup")));
        // The module takes the drive parameter to report.
        for (RegistryIdType item : {kRkMenuId, kRkParamId}) ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {kRkMenu, item}));
        cmp = TRUE;
        ASSERT_TRUE(GoOnline(*doc, *uapp, cmp)) << doc->GetStream()->GetLastStatusText();
        ASSERT_NO_FATAL_FAILURE(AdvancedViews(true));
    }
    // The advanced views shown or hidden, as the frame's switch of them
    // tells the project's view: the drive menu watch comes and goes.
    void AdvancedViews(bool shown) {
        uapp->ShowAdvanceTab(shown ? 1 : 0);
        menuWatch = uapp->GetUappRoot()->FindNode(UAppNodeBase::idRkMenuParameters);
        other = uapp->GetUappRoot()->FindNode(UAppNodeBase::idRkInitialize);
        ASSERT_EQ(menuWatch && other, shown);
    }
    // Every request the drive answers comes this late (in time all the same).
    void Late() { ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"delay","ms":400,"fn":90,"count":-1})")); }
    // The drive takes the next request for a parameter (its dotted path, as
    // the write log names it) with a command (write "0005", read "0004"),
    // and keeps its answer back until Release(); the rest are answered at
    // once. The registry's requests travel in the parameter channel's
    // frames when the line has it.
    void HoldAnswerTo(std::string path, const char* command) {
        path.erase(std::remove(path.begin(), path.end(), '.'), path.end());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"hold","fn":)" + std::string(cmp ? "64" : "90") +
                            R"(,"contains":")" + path + command + "\"}"));
    }
    bool AnswerHeld() { return sim.Command(R"({"cmd":"held"})").find("\"held\": 1") != std::string::npos; }
    void Release() { sim.Command(R"({"cmd":"release"})"); }
    // The line goes while the drive holds the answer to the command: the
    // command takes the offline path whatever the machine's load.
    void LineGoneThenAnswer(QAbstractButton* button) {
        Deliver(Event::Offline, button, [] {});
        Release();
    }
    // The progress window a command shows in front, while it is shown.
    static QWidget* ProgressWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QDialog*>(w) && w->findChild<QProgressBar*>()) return w;
        return nullptr;
    }
    void OnTime() { ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})")); }
    // The documents of one kind all close (the one under test among them).
    void ExpectClosed(UINT templateId) {
        QdMultiDocTemplate* kind = FindTemplate(*app, templateId);
        ASSERT_NE(kind, nullptr);
        // (The program's own event loop deletes the closed window; the
        // test's waits delete it themselves.)
        EXPECT_TRUE(ProcessUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return kind->GetDocuments().empty();
            }))
            << "the document never closed" << AllBoxes();
        doc = nullptr;
    }
    void PressKey(QWidget* on, Qt::Key key) {
        on->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(on, &press);
    }
    // Runs `inside` once from the event loop while a device command of the
    // page waits for the drive's answer (and `starting` holds).
    void WhileWriting(std::function<bool()> starting, std::function<void()> inside) {
        delivered = false;
        auto* timer = new QTimer(app->Frame());
        timer->setInterval(2);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, starting, inside] {
            if (delivered || !doc || !doc->GetCoRegistry().IsWaiting() || !starting()) return;
            delivered = true;
            timer->stop();
            timer->deleteLater();
            inside();
        });
        timer->start();
    }

    // The hold of the page shown, when it is a Page.
    template <class Page>
    std::function<const PressAndHold*()> HoldOf(const PressAndHold& (Page::*hold)() const) {
        return [this, hold]() -> const PressAndHold* {
            auto* p = dynamic_cast<Page*>(uapp->GetBvmCurrent());
            return p ? &(p->*hold)() : nullptr;
        };
    }
    // Delivers the event on the page whose command button is `button`; a
    // second press is `secondPress`; Esc goes to the window in front,
    // `escTo` when the command shows one.
    void Deliver(Event e, QAbstractButton* button, const std::function<void()>& secondPress, QWidget* escTo = nullptr) {
        switch (e) {
        case Event::ButtonUp: QTest::mouseRelease(button, Qt::LeftButton); break;
        case Event::Escape: PressKey(escTo ? escTo : button, Qt::Key_Escape); break;
        case Event::StopKey: PressKey(button, Qt::Key_Pause); break;
        case Event::SecondPress: secondPress(); break;
        case Event::OtherNode: Choose(*view, *uapp, other); break;
        case Event::Offline:
            reg->SetOnlineStatus(0);
            uapp->DoTick(CUApp::kTimerId);
            break;
        case Event::CloseDocument: app->Frame()->SendCommand(ID_FILE_CLOSE); break;
        // The advanced views hidden take their nodes out of the tree.
        case Event::NodeRemoved: uapp->ShowAdvanceTab(0); break;
        }
    }
    // Clicks the Initiate button of the page shown, which writes `initiate`
    // on the drive, and delivers `e` while the write waits: the drive answers
    // late, or for Event::Offline holds its answer until the line is gone.
    void ClickInitiateAndDeliverInsideItsWrite(Event e, const std::string& initiate, QAbstractButton* button,
                                               BaseViewManager* page) {
        Writes({});
        boxes.clear();
        const bool lineGone = e == Event::Offline;
        if (lineGone) {
            ASSERT_NO_FATAL_FAILURE(HoldAnswerTo(initiate, "0005"));
        } else {
            ASSERT_NO_FATAL_FAILURE(Late());
        }
        WhileWriting([this, page, lineGone] { return uapp->GetBvmCurrent() == page && (!lineGone || AnswerHeld()); },
                     [this, e, button, lineGone] {
                         if (lineGone) LineGoneThenAnswer(button);
                         else Deliver(e, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
                     });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(delivered) << "the event never came while the initiate was written";
    }
    // Back online after the line was let go.
    void OnlineAgain() {
        doc->GetStream()->CloseStream();
        ASSERT_TRUE(GoOnline(*doc, *uapp, cmp)) << doc->GetStream()->GetLastStatusText();
    }

    static constexpr UINT kRkTemplate = 3303;
    static constexpr RegistryIdType kRkMenu = 20578, kRkMenuId = 8740, kRkParamId = 8741;
    UApp3Motion* motion = nullptr;
    UAppNodeBase *jog = nullptr, *home = nullptr, *index = nullptr, *gear = nullptr, *torque = nullptr,
                 *master = nullptr, *menuWatch = nullptr;
    UAppNodeBase* other = nullptr;  // the node chosen while a command waits
    BOOL cmp = FALSE;
    bool delivered = false;
    bool inModalBox = false;
};

const std::string kStopKeyFlag = "5006.2044";

// Each hold page, each event inside its start's write.
TEST_F(LateDevice, AHeldStartMeetsEveryEventInsideItsWriteAndTheStopFollows) {
    ASSERT_NO_FATAL_FAILURE(Start("CaldxLateHold"));
    const Target targets[] = {
        {"jog", [&] { return jog; }, vmJog::kPlus, "501d.ac00.200d", HoldOf<vmJog>(&vmJog::Hold)},
        {"gearing", [&] { return gear; }, vmGear::kActivate, "5039.21ce", HoldOf<vmGear>(&vmGear::Hold)},
        {"torque mode", [&] { return torque; }, vmTorqueMode::kActivate, "518a.21ce",
         HoldOf<vmTorqueMode>(&vmTorqueMode::Hold)},
        {"virtual master", [&] { return master; }, vmVirtualMaster::kPlus, "50bd.200d",
         HoldOf<vmVirtualMaster>(&vmVirtualMaster::JogHold)},
    };
    const Event events[] = {Event::ButtonUp, Event::Escape, Event::StopKey, Event::SecondPress, Event::OtherNode, Event::Offline};
    for (const Target& t : targets) {
        for (Event e : events) {
            SCOPED_TRACE(std::string(t.name) + ", " + Name(e));
            ASSERT_NE(Choose(*view, *uapp, t.node()), nullptr);
            BaseViewManager* page = uapp->GetBvmCurrent();
            const PressAndHold* hold = t.hold();
            ASSERT_NE(hold, nullptr);
            QAbstractButton* button = Button(*view, t.button);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isEnabled());
            Writes({});
            boxes.clear();
            const bool lineGone = e == Event::Offline;
            if (lineGone) { ASSERT_NO_FATAL_FAILURE(HoldAnswerTo(t.flag, "0005")); }
            else { ASSERT_NO_FATAL_FAILURE(Late()); }
            int ticks = 0;
            QTimer alive;
            QObject::connect(&alive, &QTimer::timeout, [&] { ++ticks; });
            alive.start(20);
            WhileWriting(
                [&] {
                    return t.hold() == hold && hold->GetState() == PressAndHold::State::Starting &&
                           (!lineGone || AnswerHeld());
                },
                [&] {
                    if (lineGone) LineGoneThenAnswer(button);
                    else Deliver(e, button, [&] { page->LeftButtonDown(t.button, 0); });
                });
            QTest::mousePress(button, Qt::LeftButton);
            EXPECT_TRUE(delivered) << "the event never came while the start was written";
            // The window lives on while the drive is slow to answer (the
            // line gone ends the write at once).
            if (e != Event::Offline) {
                EXPECT_GT(ticks, 0) << "no timer ran while the start was written";
            }
            // Nothing hangs: the hold comes to rest.
            EXPECT_TRUE(ProcessUntil(
                [&] {
                    return hold->GetState() == PressAndHold::State::Idle ||
                           hold->GetState() == PressAndHold::State::StopFailed ||
                           (e == Event::SecondPress && hold->GetState() == PressAndHold::State::Running);
                }))
                << PressAndHold::Name(hold->GetState());
            alive.stop();
            ASSERT_NO_FATAL_FAILURE(OnTime());
            const char* flag = t.flag.c_str();
            switch (e) {
            case Event::ButtonUp:
            case Event::Escape:
            case Event::StopKey:
            case Event::OtherNode:
                EXPECT_EQ(hold->GetState(), PressAndHold::State::Idle);
                EXPECT_EQ(Writes({flag}), W({t.flag + "=1", t.flag + "=0"}));
                if (e == Event::StopKey || e == Event::Escape) QTest::mouseRelease(button, Qt::LeftButton);
                if (e == Event::OtherNode) {
                    EXPECT_EQ(uapp->GetUappCurrent(), other);
                }
                break;
            case Event::SecondPress:
                // The second press was refused, not queued: one start, and
                // the button up stops it.
                EXPECT_EQ(hold->GetState(), PressAndHold::State::Running);
                EXPECT_EQ(Writes({flag}), W({t.flag + "=1"}));
                QTest::mouseRelease(button, Qt::LeftButton);
                EXPECT_EQ(hold->GetState(), PressAndHold::State::Idle);
                EXPECT_EQ(Writes({flag}), W({t.flag + "=0"}));
                break;
            case Event::Offline: {
                // The stop could not be sent: the user is told, the page
                // keeps the stop wanted and sends it once online again.
                EXPECT_EQ(hold->GetState(), PressAndHold::State::StopFailed);
                EXPECT_TRUE(BoxShows("did not acknowledge the command that stops the motion")) << AllBoxes();
                QTest::mouseRelease(button, Qt::LeftButton);
                ASSERT_NO_FATAL_FAILURE(OnlineAgain());
                EXPECT_TRUE(ProcessUntil([&] { return hold->GetState() == PressAndHold::State::Idle; }));
                const W writes = Writes({flag});
                ASSERT_FALSE(writes.empty());
                EXPECT_EQ(writes.back(), t.flag + "=0");
                break;
            }
            case Event::CloseDocument:
            case Event::NodeRemoved: break;
            }
        }
    }
    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

// An index's Initiate while the drive answers late: the stop key sends the
// axis stop right after the initiate's reply, a second click is refused, and
// another node chosen or the line gone leave nothing hanging.
TEST_F(LateDevice, AnIndexInitiateMeetsEveryEventInsideItsWrite) {
    ASSERT_NO_FATAL_FAILURE(Start("CaldxLateIndex"));
    const std::string initiate = "5007.8000.200a";
    const Event events[] = {Event::StopKey, Event::SecondPress, Event::OtherNode, Event::Offline};
    for (Event e : events) {
        SCOPED_TRACE(Name(e));
        auto* page = dynamic_cast<vmIndex*>(Choose(*view, *uapp, index));
        ASSERT_NE(page, nullptr);
        QAbstractButton* button = Button(*view, vmIndex::kInitiate);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        ASSERT_NO_FATAL_FAILURE(ClickInitiateAndDeliverInsideItsWrite(e, initiate, button, page));
        // The stop's answers still come (late) while it is awaited.
        if (e != Event::StopKey) {
            ASSERT_NO_FATAL_FAILURE(OnTime());
        }
        W writes = Writes({initiate.c_str(), kStopKeyFlag.c_str()});
        switch (e) {
        case Event::StopKey: {
            // The stop goes out after the initiate's answer, which a loaded
            // machine may bring late.
            const W wanted = {initiate + "=1", kStopKeyFlag + "=1", kStopKeyFlag + "=0"};
            EXPECT_TRUE(ProcessUntil(
                [&] {
                    for (const std::string& w : Writes({initiate.c_str(), kStopKeyFlag.c_str()})) writes.push_back(w);
                    return writes.size() >= wanted.size();
                }));
            EXPECT_EQ(writes, wanted);
            ASSERT_NO_FATAL_FAILURE(OnTime());
            break;
        }
        case Event::SecondPress:
        case Event::OtherNode:
            EXPECT_EQ(writes, W({initiate + "=1"}));
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
            break;
        case Event::Offline:
            // The drive took the initiate, but its answer came after the
            // line's end: the user is told it failed.
            EXPECT_TRUE(BoxShows("Initiate Index failed")) << AllBoxes();
            ASSERT_NO_FATAL_FAILURE(OnlineAgain());
            break;
        default: break;
        }
    }
    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

// The document closed while a hold's start is written: its window closes
// once the write is answered (the page and the registry outlive the wait),
// and the stop reaches the drive before the line is let go.
TEST_F(LateDevice, TheDocumentClosedWhileAStartIsWrittenClosesAfterItAndStopsTheHold) {
    struct Case {
        const char* name;
        UINT button;
        std::string flag;
    } cases[] = {{"jog", vmJog::kPlus, "501d.ac00.200d"}, {"gearing", vmGear::kActivate, "5039.21ce"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c.name));
        ASSERT_NE(Choose(*view, *uapp, c.button == vmJog::kPlus ? jog : gear), nullptr);
        QAbstractButton* button = Button(*view, c.button);
        ASSERT_NE(button, nullptr);
        doc->SetModifiedFlag(FALSE);
        uapp->ClearModified();
        // The page's settings written with the start belong to the project
        // file now, so closing may ask to save them: the answer is No.
        const plat::MessageBoxAnswerer fixture = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            if ((r.type & 0xF) == MB_YESNOCANCEL) return IDNO;
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
        Writes({});
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Late());
        WhileWriting([] { return true; }, [&] { Deliver(Event::CloseDocument, button, [] {}); });
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_TRUE(delivered);
        ASSERT_NO_FATAL_FAILURE(ExpectClosed(motiontest::kKor3Template));
        ASSERT_NO_FATAL_FAILURE(OnTime());
        // The page is left as the window closes, still online: the stop goes out.
        EXPECT_EQ(Writes({c.flag.c_str()}), W({c.flag + "=1", c.flag + "=0"})) << AllBoxes();
        plat::SetMessageBoxAnswerer(fixture);
        CloseProgram();
    }
}

// A cam table read back from the drive by its page's Upload while the drive
// answers late: a second click is refused, another node chosen or the line
// gone inside the read leave nothing hanging, and the project's table is the
// drive's once the read is answered (or the user is told it was not).
TEST_F(LateDevice, ACamUploadMeetsEveryEventInsideItsRead) {
    namespace mid = motion::ids;
    UApp3Cams* cams = nullptr;
    // A cam table, added offline; the drive lets it be written and holds it.
    ASSERT_NO_FATAL_FAILURE(Start("CaldxLateCam", [&] {
        cams = uapptest::FindIn<UApp3Cams>(uapp->GetUappRoot());
        ASSERT_NE(cams, nullptr);
        ASSERT_NO_FATAL_FAILURE(AddWriteableCamTable(cams));
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {mid::kCam, 0x9500, mid::kCamTableArray}));
    }));
    UAppNodeBase* table = cams->Instances()[0];
    // The drive holds the project's table; the project then holds another.
    ASSERT_NO_FATAL_FAILURE(motiontest::SendCamTable(reg, 0));
    const std::vector<uint8_t> onDrive = motiontest::CamTableBytes(reg, 0);
    std::vector<uint8_t> other = onDrive;
    other.back() ^= 0x55;
    char tableArray[32];
    std::snprintf(tableArray, sizeof tableArray, "%04x.9500.%04x", static_cast<unsigned>(mid::kCam),
                  static_cast<unsigned>(mid::kCamTableArray));
    const Event events[] = {Event::SecondPress, Event::OtherNode, Event::Offline};
    for (Event e : events) {
        SCOPED_TRACE(Name(e));
        auto* page = dynamic_cast<vmCamming*>(Choose(*view, *uapp, table));
        ASSERT_NE(page, nullptr);
        ASSERT_NO_FATAL_FAILURE(motiontest::SetCamTableBytes(reg, 0, other));
        QAbstractButton* upload = Button(*view, vmCamming::kUpload);
        ASSERT_NE(upload, nullptr);
        ASSERT_TRUE(upload->isEnabled());
        boxes.clear();
        const bool lineGone = e == Event::Offline;
        if (lineGone) { ASSERT_NO_FATAL_FAILURE(HoldAnswerTo(tableArray, "0004")); }
        else { ASSERT_NO_FATAL_FAILURE(Late()); }
        WhileWriting([&] { return !lineGone || AnswerHeld(); },
                     [&] {
                         if (lineGone) LineGoneThenAnswer(upload);
                         else Deliver(e, upload, [&] { QTest::mouseClick(upload, Qt::LeftButton); });
                     });
        QTest::mouseClick(upload, Qt::LeftButton);
        EXPECT_TRUE(delivered) << "the event never came while the table was read";
        ASSERT_NO_FATAL_FAILURE(OnTime());
        if (e == Event::Offline) {
            // The table's answer came after the line's end: the user is told
            // the table was not read, and it was not taken.
            EXPECT_TRUE(BoxShows("The Cam Table was not uploaded")) << AllBoxes();
            EXPECT_EQ(motiontest::CamTableBytes(reg, 0), other) << "a table not read was taken";
            ASSERT_NO_FATAL_FAILURE(OnlineAgain());
        } else {
            EXPECT_EQ(motiontest::CamTableBytes(reg, 0), onDrive);
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
        }
    }
    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

// The analog input's Set Max Voltage while the drive answers late: a second
// click is refused (one command reaches the drive), another node chosen
// inside the write leaves nothing hanging and the maximum is read back, and
// the line gone is told.
TEST_F(LateDevice, ASetMaxMeetsEveryEventInsideItsWrite) {
    RegistryIdType maxVoltage[5] = {vmAnalogIn::kObject, vmAnalogIn::kMaxVoltageValue, 0, 0, 0};
    // The drive holds the input's commands and voltages; Set Max latches 10.00 V.
    ASSERT_NO_FATAL_FAILURE(Start("CaldxLateSetMax", [&] {
        for (RegistryIdType item : {vmAnalogIn::kMaxVoltageValue, vmAnalogIn::kMinVoltageValue, vmAnalogIn::kSetMax,
                                    vmAnalogIn::kSetMin})
            ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {vmAnalogIn::kObject, item}));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_script","trigger":[20533,8634],"target":[20533,8632],"values":[1000]})"));
    }));
    auto* analogIn = uapptest::FindIn<UApp3AnalogIn>(uapp->GetUappRoot());
    ASSERT_NE(analogIn, nullptr);
    const std::string setMax = "5035.21ba";
    const Event events[] = {Event::SecondPress, Event::OtherNode, Event::Offline};
    for (Event e : events) {
        SCOPED_TRACE(Name(e));
        ASSERT_NE(Choose(*view, *uapp, analogIn), nullptr);
        QAbstractButton* button = Button(*view, vmAnalogIn::kSetMaxButton);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        TqlVariant zero(0L);
        ASSERT_EQ(reg->SetAttribute(maxVoltage, ATTR_cvxValue, zero), S_OK);
        Writes({});
        boxes.clear();
        const bool lineGone = e == Event::Offline;
        if (lineGone) { ASSERT_NO_FATAL_FAILURE(HoldAnswerTo(setMax, "0005")); }
        else { ASSERT_NO_FATAL_FAILURE(Late()); }
        WhileWriting([&] { return !lineGone || AnswerHeld(); },
                     [&] {
                         if (lineGone) LineGoneThenAnswer(button);
                         else Deliver(e, button, [&] { QTest::mouseClick(button, Qt::LeftButton); });
                     });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(delivered) << "the event never came while Set Max was written";
        ASSERT_NO_FATAL_FAILURE(OnTime());
        TqlVariant max;
        ASSERT_EQ(reg->GetAttribute(maxVoltage, ATTR_cvxValue, max), S_OK);
        if (e == Event::Offline) {
            EXPECT_TRUE(BoxShows("Set Max Voltage")) << AllBoxes();
            ASSERT_NO_FATAL_FAILURE(OnlineAgain());
        } else {
            EXPECT_EQ(Writes({setMax.c_str()}), W({setMax + "=1"}));
            EXPECT_EQ(static_cast<long>(max), 1000);
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
        }
    }
    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

// The motor page's Load from drive while the drive holds its answer to the
// first read: a second press is refused, another node chosen inside the
// reads leaves the values loaded, the line gone is told and loads nothing,
// and the document closed inside them closes once they end.
TEST_F(LateDevice, ALoadFromDriveMeetsEveryEventInsideItsReads) {
    using setup::ids::kUserMotor;
    // The drive's measured values and the project's motor data they load into.
    const std::pair<RegistryIdType, RegistryIdType> loads[] = {{8934, 8511}, {8938, 8506}, {8925, 8510}, {8939, 8509},
                                                               {8941, 8502}, {8942, 8504}, {8943, 8503}};
    auto at = [&](RegistryIdType item) {
        return std::array<RegistryIdType, 5>{kUserMotor, item, 0, 0, 0};
    };
    auto project = [&](RegistryIdType item) {
        TqlVariant v;
        EXPECT_EQ(reg->GetAttribute(at(item).data(), ATTR_cvxValue, v), S_OK) << item;
        return static_cast<long>(v);
    };
    ASSERT_NO_FATAL_FAILURE(Start("CaldxLateLoad", [&] {
        for (const auto& l : loads) ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {kUserMotor, l.first}));
    }));
    // The motor is defined in the project, so its data can be loaded.
    TqlVariant own(0L);
    ASSERT_EQ(reg->SetAttribute(at(setup::ids::kUseDDF).data(), ATTR_cvxValue, own), S_OK);
    auto* motor = uapptest::FindIn<UApp3KorMotor>(uapp->GetUappRoot());
    ASSERT_NE(motor, nullptr);
    // Each value the drive holds: one more than the last loaded, so that a
    // load shows in every value.
    long measured = 0;
    auto driveMeasures = [&] {
        ++measured;
        for (const auto& l : loads) {
            char hex[16];
            const std::string path = std::to_string(kUserMotor) + "," + std::to_string(l.first);
            const std::string held = sim.Command(R"({"cmd":"regdev_get","path":[)" + path + "]}");
            const size_t from = held.find("\"value\": \"") + 10;
            const size_t digits = held.find('"', from) - from;
            ASSERT_GE(digits, 2u) << held;
            std::snprintf(hex, sizeof hex, "%0*lx", static_cast<int>(std::min<size_t>(digits, 8)), measured);
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + path + R"(],"value":")" +
                                std::string(digits - std::min<size_t>(digits, 8), '0') + hex + "\"}"));
        }
    };
    char firstRead[16];
    std::snprintf(firstRead, sizeof firstRead, "%04x.%04x", unsigned{kUserMotor}, unsigned{loads[0].first});
    const Event events[] = {Event::SecondPress, Event::OtherNode, Event::Offline, Event::CloseDocument};
    for (Event e : events) {
        SCOPED_TRACE(Name(e));
        ASSERT_NE(Choose(*view, *uapp, motor), nullptr);
        QAbstractButton* load = Button(*view, vmKorMotor::kLoad);
        ASSERT_NE(load, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return load->isEnabled(); })) << "Load from drive is off online";
        ASSERT_NO_FATAL_FAILURE(driveMeasures());
        std::vector<long> before;
        for (const auto& l : loads) before.push_back(project(l.second));
        boxes.clear();
        // Closing asks whether to save what the page changed: No.
        plat::MessageBoxAnswerer fixture;
        if (e == Event::CloseDocument) fixture = AnswerNoToSaving();
        ASSERT_NO_FATAL_FAILURE(HoldAnswerTo(firstRead, "0004"));
        WhileWriting([&] { return AnswerHeld(); },
                     [&] {
                         if (e == Event::Offline) {
                             LineGoneThenAnswer(load);
                             return;
                         }
                         Deliver(e, load, [&] { QTest::mouseClick(load, Qt::LeftButton); });
                         Release();
                     });
        QTest::mouseClick(load, Qt::LeftButton);
        EXPECT_TRUE(delivered) << "the event never came while the values were read";
        ASSERT_NO_FATAL_FAILURE(OnTime());
        if (e == Event::CloseDocument) {
            ASSERT_NO_FATAL_FAILURE(ExpectClosed(motiontest::kKor3Template));
            plat::SetMessageBoxAnswerer(fixture);
            break;
        }
        std::vector<long> after;
        for (const auto& l : loads) after.push_back(project(l.second));
        if (e == Event::Offline) {
            EXPECT_TRUE(BoxShows("The drive did not answer the read of its values")) << AllBoxes();
            EXPECT_EQ(after, before) << "values not read were loaded";
            ASSERT_NO_FATAL_FAILURE(OnlineAgain());
        } else {
            EXPECT_EQ(after, std::vector<long>(std::size(loads), measured)) << AllBoxes();
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
            if (e == Event::OtherNode) {
                EXPECT_EQ(uapp->GetUappCurrent(), other);
            }
        }
    }
    CloseProgram();
}

// The page's node goes while its command waits for the drive: the user
// chooses another node and closes the document inside the wait, or takes
// the line away and deletes the page's instance. The command's function is
// still on the stack when its wait returns; it reaches neither its page nor
// the node again.
class LateDeviceGone : public LateDevice {
protected:
    // A cam table, added offline, that the drive lets be written and holds.
    void AddCamTable() {
        auto* cams = uapptest::FindIn<UApp3Cams>(uapp->GetUappRoot());
        ASSERT_NE(cams, nullptr);
        ASSERT_NO_FATAL_FAILURE(AddWriteableCamTable(cams));
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {motion::ids::kCam, 0x9500, motion::ids::kCamTableArray}));
    }
    UAppNodeBase* CamTable() {
        auto* cams = uapptest::FindIn<UApp3Cams>(uapp->GetUappRoot());
        return cams && !cams->Instances().empty() ? cams->Instances()[0] : nullptr;
    }
    static std::string CamTableArray() {
        char at[32];
        std::snprintf(at, sizeof at, "%04x.9500.%04x", static_cast<unsigned>(motion::ids::kCam),
                      static_cast<unsigned>(motion::ids::kCamTableArray));
        return at;
    }
    static constexpr RegistryIdType kFirstLoad = 8934;
};

// A hold's start while the drive answers late: inside its write the user
// chooses another node and closes the document. The stop reaches the drive
// right after the start's reply, and the window closes after it.
TEST_F(LateDeviceGone, AHeldStartWhosePageIsLeftAndDocumentClosedInsideItsWriteIsStopped) {
    struct Case {
        const char* name;
        std::function<UAppNodeBase*()> node;
        UINT button;
        std::string flag;
    } cases[] = {{"jog", [&] { return jog; }, vmJog::kPlus, "501d.ac00.200d"},
                 {"gearing", [&] { return gear; }, vmGear::kActivate, "5039.21ce"},
                 {"torque mode", [&] { return torque; }, vmTorqueMode::kActivate, "518a.21ce"},
                 {"virtual master", [&] { return master; }, vmVirtualMaster::kPlus, "50bd.200d"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c.name));
        ASSERT_NE(Choose(*view, *uapp, c.node()), nullptr);
        QAbstractButton* button = Button(*view, c.button);
        ASSERT_NE(button, nullptr);
        const plat::MessageBoxAnswerer fixture = AnswerOnceClosed(motiontest::kKor3Template);
        Writes({});
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Late());
        WhileWriting([] { return true; },
                     [&] {
                         Deliver(Event::OtherNode, button, [] {});
                         Deliver(Event::CloseDocument, button, [] {});
                     });
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_TRUE(delivered);
        ASSERT_NO_FATAL_FAILURE(ExpectClosed(motiontest::kKor3Template));
        ASSERT_NO_FATAL_FAILURE(OnTime());
        EXPECT_EQ(Writes({c.flag.c_str()}), W({c.flag + "=1", c.flag + "=0"})) << AllBoxes();
        plat::SetMessageBoxAnswerer(fixture);
        CloseProgram();
    }
}

// A command that reads or writes the drive once, with the drive holding its
// answer: inside the wait the user chooses another node, closes the
// document, and the line goes. The user is told the command failed, and
// the window closes while the box is up; nothing of the page is reached
// after it.
// (A suite of its own: each case runs a program of its own.)
class LateDeviceClosing : public LateDeviceGone {};

TEST_F(LateDeviceClosing, ACommandWhosePageIsLeftAndDocumentClosedInsideItsWaitTellsTheFailure) {
    using setup::ids::kUserMotor;
    struct Case {
        const char* name;
        std::function<void()> offline;  // what the project and the drive hold first
        std::function<UAppNodeBase*()> node;
        UINT button;
        std::string request;
        const char* command;  // write "0005", read "0004"
        const char* told;  // nullptr: the command may have been answered in time
        bool stopKey = false;  // given with the frame's immediate stop, not with the button
    };
    char firstLoad[16];
    std::snprintf(firstLoad, sizeof firstLoad, "%04x.%04x", unsigned{kUserMotor}, unsigned{kFirstLoad});
    const Case cases[] = {
        {"index initiate", [] {}, [&] { return index; }, vmIndex::kInitiate, "5007.8000.200a", "0005",
         "Initiate Index failed"},
        {"index stop", [] {}, [&] { return index; }, vmIndex::kInitiate, kStopKeyFlag, "0005",
         "The stop was not sent to the device", true},
        // The page's online display reads the table too: the read held may be
        // that one, and the upload's then answered before the line goes.
        {"cam upload", [&] { AddCamTable(); }, [&] { return CamTable(); }, vmCamming::kUpload, CamTableArray(), "0004",
         nullptr},
        {"set max",
         [&] {
             for (RegistryIdType item : {vmAnalogIn::kMaxVoltageValue, vmAnalogIn::kSetMax})
                 ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {vmAnalogIn::kObject, item}));
         },
         [&] { return uapptest::FindIn<UApp3AnalogIn>(uapp->GetUappRoot()); }, vmAnalogIn::kSetMaxButton, "5035.21ba",
         "0005", "Set Max Voltage"},
        {"load from drive",
         [&] {
             ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {kUserMotor, kFirstLoad}));
             // The motor is defined in the project, so its data can be loaded.
             RegistryIdType useDdf[5] = {kUserMotor, setup::ids::kUseDDF, 0, 0, 0};
             TqlVariant own(0L);
             ASSERT_EQ(reg->SetAttribute(useDdf, ATTR_cvxValue, own), S_OK);
         },
         [&] { return uapptest::FindIn<UApp3KorMotor>(uapp->GetUappRoot()); }, vmKorMotor::kLoad, firstLoad, "0004",
         "The drive did not answer the read of its values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c.name, c.offline));
        ASSERT_NE(Choose(*view, *uapp, c.node()), nullptr);
        QAbstractButton* button = Button(*view, c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return button->isEnabled(); })) << "the command is off online";
        const plat::MessageBoxAnswerer fixture = AnswerOnceClosed(motiontest::kKor3Template);
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(HoldAnswerTo(c.request, c.command));
        WhileWriting([&] { return AnswerHeld(); },
                     [&] {
                         Deliver(Event::OtherNode, button, [] {});
                         Deliver(Event::CloseDocument, button, [] {});
                         LineGoneThenAnswer(button);
                     });
        if (c.stopKey) app->Frame()->SendCommand(CUApp::kCmdStopImmediate);
        else QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(delivered);
        ASSERT_NO_FATAL_FAILURE(ExpectClosed(motiontest::kKor3Template));
        ASSERT_NO_FATAL_FAILURE(OnTime());
        if (c.told) {
            EXPECT_TRUE(BoxShows(c.told)) << AllBoxes();
        }
        plat::SetMessageBoxAnswerer(fixture);
        CloseProgram();
    }
}

// The line goes while an instance's command waits for the drive, and the
// user deletes the instance (allowed offline) before the wait has ended:
// its page and node are gone when the command returns, and the user is told
// the command failed.
TEST_F(LateDeviceGone, AnInstanceDeletedInsideItsCommandIsNotReachedAgain) {
    ASSERT_NO_FATAL_FAILURE(Start("CaldxGoneInstance", [&] { AddCamTable(); }));
    struct Case {
        const char* name;
        std::function<UAppNodeBase*()> node;
        UINT button;
        std::string request;
        const char* command;
        const char* told;
    } cases[] = {
        {"index initiate", [&] { return index; }, vmIndex::kInitiate, "5007.8000.200a", "0005", "Initiate Index failed"},
        {"cam upload", [&] { return CamTable(); }, vmCamming::kUpload, CamTableArray(), "0004",
         "The Cam Table was not uploaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UAppNodeBase* node = c.node();
        ASSERT_NE(Choose(*view, *uapp, node), nullptr);
        UAppNodeBase* collection = dynamic_cast<UAppNodeBase*>(node->GetParent());
        ASSERT_NE(collection, nullptr);
        const UAppNodeBase::enumTypeID kindOfNode = node->GetNodeID();
        QAbstractButton* button = Button(*view, c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(HoldAnswerTo(c.request, c.command));
        WhileWriting([&] { return AnswerHeld(); },
                     [&] {
                         Deliver(Event::Offline, button, [] {});
                         app->Frame()->SendCommand(CUApp::kCmdDelete);
                         Release();
                     });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(delivered);
        ASSERT_NO_FATAL_FAILURE(OnTime());
        EXPECT_EQ(collection->FindNode(kindOfNode), nullptr) << "the instance was not deleted";
        EXPECT_TRUE(BoxShows(c.told)) << AllBoxes();
        ASSERT_NO_FATAL_FAILURE(OnlineAgain());
    }
    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

// The one-shot starts of the motion pages while the drive answers late: a
// second click of the same start inside its write is refused (one start
// reaches the drive), and a stop given meanwhile is never refused and
// reaches the drive right after the start's reply.
class LateDeviceStart : public LateDevice {};

TEST_F(LateDeviceStart, ASecondStartIsRefusedAndAStopGoesOutRightAfterTheStartsReply) {
    namespace mid = motion::ids;
    ASSERT_NO_FATAL_FAILURE(Start("CaldxLateStart", [&] {
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {mid::kHome, 0x8800, mid::kInitiate}));
        ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {mid::kVirtualMaster, mid::kInitiate}));
    }));
    struct Case {
        const char* name;
        std::function<UAppNodeBase*()> node;
        UINT start;
        std::string started;  // the start as the drive's write log names it
        UINT stop;            // 0: the same start clicked again
        std::string stopped;  // the stop flag, set and cleared by the click
        bool held;            // the start is a button held down
    } cases[] = {
        {"home initiate", [&] { return home; }, vmHome::kInitiate, "5013.8800.200a", 0, "", false},
        {"virtual master initiate", [&] { return master; }, vmVirtualMaster::kInitiate, "50bd.200a", 0, "", false},
        {"virtual master jog, its stop", [&] { return master; }, vmVirtualMaster::kPlus, "50bd.200d", vmVirtualMaster::kStop,
         "50bd.243a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseViewManager* page = Choose(*view, *uapp, c.node());
        ASSERT_NE(page, nullptr);
        QAbstractButton* start = Button(*view, c.start);
        QAbstractButton* stop = c.stop ? Button(*view, c.stop) : start;
        ASSERT_TRUE(start && stop);
        ASSERT_TRUE(start->isEnabled() && stop->isEnabled());
        Writes({});
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Late());
        WhileWriting([&] { return uapp->GetBvmCurrent() == page; },
                     [&] {
                         QTest::mouseClick(stop, Qt::LeftButton);
                     });
        if (c.held) QTest::mousePress(start, Qt::LeftButton);
        else QTest::mouseClick(start, Qt::LeftButton);
        EXPECT_TRUE(delivered) << "the second click never came while the start was written";
        const std::initializer_list<const char*> paths = {c.started.c_str(), c.stopped.c_str()};
        W wanted = {c.started + "=1"};
        if (c.stop) wanted.insert(wanted.end(), {c.stopped + "=1", c.stopped + "=0"});
        W writes;
        EXPECT_TRUE(ProcessUntil(
            [&] {
                for (const std::string& w : Writes(paths)) writes.push_back(w);
                return writes.size() >= wanted.size();
            }));
        ASSERT_NO_FATAL_FAILURE(OnTime());
        if (c.held) {
            QTest::mouseRelease(start, Qt::LeftButton);
            wanted.push_back(c.started + "=0");
        }
        for (const std::string& w : Writes(paths)) writes.push_back(w);
        EXPECT_EQ(writes, wanted);
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
    }
    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

// The drive menu watch's Read all in an option-module project while the
// module holds its answer to the first row's selection: Esc on the progress
// window ends it after that row; the stop key and a second click leave one
// Read all of every row; another node chosen inside it keeps the values
// read; the line gone is told and reads nothing; and the document closed
// inside it closes once it has ended.
// Shows the menu watch's shortest menu of two rows or more and gives its
// first row (none when no menu has two).
TqlNode<>* SelectShortestMenu(vmRkMenuParameter& page) {
    auto rows = [](TqlNode<>* head) {
        int n = 0;
        for (; head; head = head->GetNext()) ++n;
        return n;
    };
    int menu = 0;
    for (int m = 1; m <= 20; ++m)
        if (rows(page.GetMenuList(m)) >= 2 && (!menu || rows(page.GetMenuList(m)) < rows(page.GetMenuList(menu)))) menu = m;
    if (!menu) return nullptr;
    page.SelectMenu(menu);
    return page.GetMenuList(menu);
}

TEST_F(LateDevice, AMenuWatchReadAllMeetsEveryEventInsideItsReads) {
    ASSERT_NO_FATAL_FAILURE(StartOptionModule("CaldxLateMenuWatch"));
    char selection[16];
    std::snprintf(selection, sizeof selection, "%04x.%04x", unsigned{kRkMenu}, unsigned{kRkMenuId});
    const Event events[] = {Event::Escape,  Event::StopKey,     Event::SecondPress,  Event::OtherNode,
                            Event::Offline, Event::NodeRemoved, Event::CloseDocument};
    int pass = 0;
    for (Event e : events) {
        SCOPED_TRACE(Name(e));
        auto* page = dynamic_cast<vmRkMenuParameter*>(Choose(*view, *uapp, menuWatch));
        ASSERT_NE(page, nullptr);
        // The shortest menu keeps the reads few.
        TqlNode<>* head = SelectShortestMenu(*page);
        ASSERT_NE(head, nullptr);
        QAbstractButton* readAll = Button(*view, vmRkMenuParameter::kReadAll);
        ASSERT_NE(readAll, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return readAll->isEnabled(); })) << "Read all is off online";
        // The drive's values of the menu's parameters, new at each pass (the
        // drive gives them two decimal places), and the Memory cells before.
        ++pass;
        auto memory = [&] {
            W cells;
            for (TqlNode<>* row = head; row; row = row->GetNext())
                cells.push_back(row->ElementAt(vmRkMenuParameter::kMemory).GetValue());
            return cells;
        };
        W onDrive;
        for (TqlNode<>* row = head; row; row = row->GetNext()) {
            unsigned m = 0, p = 0;
            ASSERT_TRUE(vmRkMenuParameter::ParseMenuParameter(row->ElementAt(vmRkMenuParameter::kParameter).GetValue(), m, p));
            const int value = pass * 100 + static_cast<int>(p);
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_param","menu":)" + std::to_string(m) + R"(,"param":)" + std::to_string(p) +
                                R"(,"value":)" + std::to_string(value) + "}"));
            onDrive.push_back(vmRkMenuParameter::FormatScaledValue(value, 2));
        }
        const W before = memory();
        Writes({});
        boxes.clear();
        // Closing asks whether to save the new project: No.
        plat::MessageBoxAnswerer fixture;
        if (e == Event::CloseDocument) fixture = AnswerNoToSaving();
        int ticks = 0;
        QTimer alive;
        QObject::connect(&alive, &QTimer::timeout, [&] { ++ticks; });
        alive.start(20);
        ASSERT_NO_FATAL_FAILURE(HoldAnswerTo(selection, "0005"));
        WhileWriting([&] { return AnswerHeld(); },
                     [&] {
                         if (e == Event::Offline) {
                             LineGoneThenAnswer(readAll);
                             return;
                         }
                         Deliver(e, readAll, [&] { QTest::mouseClick(readAll, Qt::LeftButton); }, ProgressWindow());
                         // The window lives on while the drive holds its answer.
                         EXPECT_TRUE(ProcessUntil([&] { return ticks > 0; })) << "no timer ran while the menu was read";
                         Release();
                     });
        QTest::mouseClick(readAll, Qt::LeftButton);
        alive.stop();
        EXPECT_TRUE(delivered) << "the event never came while the menu was read";
        ASSERT_NO_FATAL_FAILURE(OnTime());
        if (e == Event::CloseDocument) {
            ASSERT_NO_FATAL_FAILURE(ExpectClosed(kRkTemplate));
            plat::SetMessageBoxAnswerer(fixture);
            break;
        }
        EXPECT_EQ(ProgressWindow(), nullptr) << "the progress window stays";
        if (e == Event::NodeRemoved) {
            // The page and its rows went with their node once the wait ended.
            EXPECT_EQ(uapp->GetUappRoot()->FindNode(UAppNodeBase::idRkMenuParameters), nullptr);
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
            ASSERT_NO_FATAL_FAILURE(AdvancedViews(true));
            continue;
        }
        const W after = memory();
        const size_t selected = Writes({selection}).size();
        switch (e) {
        case Event::Escape: {
            // Cancelled: the row being read ends, the rest keep their text.
            W wanted = before;
            wanted[0] = onDrive[0];
            EXPECT_EQ(after, wanted);
            EXPECT_EQ(selected, 1u);
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
            break;
        }
        case Event::StopKey:
        case Event::SecondPress:
        case Event::OtherNode:
            // One Read all of every row: the second click was refused.
            EXPECT_EQ(after, onDrive);
            EXPECT_EQ(selected, onDrive.size());
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
            if (e == Event::OtherNode) {
                EXPECT_EQ(uapp->GetUappCurrent(), other);
            }
            break;
        case Event::Offline:
            EXPECT_TRUE(BoxShows("Failed to write RkMenu.MenuID")) << AllBoxes();
            EXPECT_EQ(after, before) << "values not read were shown";
            ASSERT_NO_FATAL_FAILURE(OnlineAgain());
            break;
        default: break;
        }
        // The button of a page still shown is on again.
        if (e != Event::Offline && e != Event::OtherNode) {
            EXPECT_TRUE(readAll->isEnabled()) << "Read all stays off";
        }
    }
    CloseProgram();
}

// A cam table's page online to the drive: its Initiate, Stop, Suspend and
// Resume buttons reach the drive; a command the drive refuses is told.
class LateDeviceCam : public LateDeviceGone {
protected:
    void StartWithCamTable(const char* instance) {
        namespace mid = motion::ids;
        ASSERT_NO_FATAL_FAILURE(Start(instance, [&] {
            ASSERT_NO_FATAL_FAILURE(AddCamTable());
            for (RegistryIdType item : {mid::kCamTableArray, mid::kInitiate})
                ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {mid::kCam, 0x9500, item}));
            for (RegistryIdType item : {mid::kStop, mid::kSuspend, mid::kResume})
                ASSERT_NO_FATAL_FAILURE(DeviceHolds(*doc, {mid::kCam, item}));
        }));
    }
    static constexpr const char* kCamInitiate = "508f.9500.200a";
};

TEST_F(LateDeviceCam, TheCamCommandButtonsReachTheDriveAndARefusedOneIsTold) {
    ASSERT_NO_FATAL_FAILURE(StartWithCamTable("CaldxCamCommands"));
    ASSERT_NE(dynamic_cast<vmCamming*>(Choose(*view, *uapp, CamTable())), nullptr);
    const struct {
        UINT button;
        const char* path;
    } commands[] = {{vmCamming::kInitiate, kCamInitiate},
                    {vmCamming::kStop, "508f.2044"},
                    {vmCamming::kSuspend, "508f.2505"},
                    {vmCamming::kResume, "508f.2504"}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.path);
        QAbstractButton* button = Button(*view, c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        Writes({});
        boxes.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Writes({c.path}), W({std::string(c.path) + "=1"}));
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
    }
    // The drive refuses the initiate: the user is told.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20623,38144,8202],"code":28928,"count":-1})"));
    boxes.clear();
    QTest::mouseClick(Button(*view, vmCamming::kInitiate), Qt::LeftButton);
    EXPECT_TRUE(BoxShows("The cam table's initiate was refused by the device")) << AllBoxes();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

// A cam table's Initiate while the drive answers late: a second click is
// refused, another node chosen or the line gone inside the write leave
// nothing hanging, and a write the line lost is told.
TEST_F(LateDeviceCam, ACamInitiateMeetsEveryEventInsideItsWrite) {
    ASSERT_NO_FATAL_FAILURE(StartWithCamTable("CaldxLateCamInitiate"));
    const std::string initiate = kCamInitiate;
    const Event events[] = {Event::SecondPress, Event::OtherNode, Event::Offline};
    for (Event e : events) {
        SCOPED_TRACE(Name(e));
        auto* page = dynamic_cast<vmCamming*>(Choose(*view, *uapp, CamTable()));
        ASSERT_NE(page, nullptr);
        QAbstractButton* button = Button(*view, vmCamming::kInitiate);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        ASSERT_NO_FATAL_FAILURE(ClickInitiateAndDeliverInsideItsWrite(e, initiate, button, page));
        const bool lineGone = e == Event::Offline;
        ASSERT_NO_FATAL_FAILURE(OnTime());
        if (lineGone) {
            EXPECT_TRUE(BoxShows("The cam table's initiate was not sent")) << AllBoxes();
            ASSERT_NO_FATAL_FAILURE(OnlineAgain());
        } else {
            EXPECT_EQ(Writes({initiate.c_str()}), W({initiate + "=1"}));
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
            if (e == Event::OtherNode) {
                EXPECT_EQ(uapp->GetUappCurrent(), other);
            }
        }
    }
    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

// The stop key with no command outstanding: on the index page it stops the
// axis at once (a stop written and cleared), whichever control has the focus.
class LateDeviceStopKey : public LateDevice {};

TEST_F(LateDeviceStopKey, ThePauseKeyOnTheIndexPageStopsTheAxisWithNothingOutstanding) {
    ASSERT_NO_FATAL_FAILURE(Start("CaldxIdleStopKey"));
    ASSERT_NE(dynamic_cast<vmIndex*>(Choose(*view, *uapp, index)), nullptr);
    QAbstractButton* button = Button(*view, vmIndex::kInitiate);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    Writes({});
    boxes.clear();
    PressKey(button, Qt::Key_Pause);
    const W wanted = {kStopKeyFlag + "=1", kStopKeyFlag + "=0"};
    W writes;
    EXPECT_TRUE(ProcessUntil(
        [&] {
            for (const std::string& w : Writes({kStopKeyFlag.c_str(), "5007.8000.200a"})) writes.push_back(w);
            return writes.size() >= wanted.size();
        }));
    EXPECT_EQ(writes, wanted) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    reg->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    CloseProgram();
}

// A gearing or torque-mode hold whose stop the drive refused, its page then
// left and the document closed: the stop is tried again while the window
// closes, and the page is deleted with the tree, also inside the wait of
// that stop. Nothing is reached once freed, nothing hangs, the user was told
// the stop was not acknowledged, and nothing but the stop follows the start.
class LateDeviceDeleted : public LateDevice {};

TEST_F(LateDeviceDeleted, AHoldWhoseStopFailedIsStoppedWhenTheDocumentClosesWithIt) {
    struct Case {
        const char* name;
        std::function<UAppNodeBase*()> node;
        UINT button;
        RegistryIdType object;
        std::string flag;
        std::function<const PressAndHold*()> hold;
    } cases[] = {
        {"gearing", [&] { return gear; }, vmGear::kActivate, 20537, "5039.21ce", HoldOf<vmGear>(&vmGear::Hold)},
        {"torque mode", [&] { return torque; }, vmTorqueMode::kActivate, 20874, "518a.21ce",
         HoldOf<vmTorqueMode>(&vmTorqueMode::Hold)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c.name));
        ASSERT_NE(Choose(*view, *uapp, c.node()), nullptr);
        const PressAndHold* hold = c.hold();
        ASSERT_NE(hold, nullptr);
        QAbstractButton* button = Button(*view, c.button);
        ASSERT_NE(button, nullptr);
        const plat::MessageBoxAnswerer fixture = AnswerNoToSaving();
        Writes({});
        boxes.clear();
        QTest::mousePress(button, Qt::LeftButton);
        ASSERT_EQ(hold->GetState(), PressAndHold::State::Running);
        // The drive refuses the stop, also when it is tried again.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[)" + std::to_string(c.object) +
                            R"(,8654],"code":28928,"count":-1})"));
        QTest::mouseRelease(button, Qt::LeftButton);
        ASSERT_EQ(hold->GetState(), PressAndHold::State::StopFailed);
        // Another node chosen: the page tries the stop once more and keeps it wanted.
        ASSERT_NE(Choose(*view, *uapp, other), nullptr);
        EXPECT_EQ(hold->GetState(), PressAndHold::State::StopFailed);
        EXPECT_TRUE(ProcessUntil([&] { return BoxShows("did not acknowledge the command that stops the motion"); }))
            << AllBoxes();
        // The drive takes commands again as the document closes.
        ASSERT_NO_FATAL_FAILURE(OnTime());
        doc->SetModifiedFlag(FALSE);
        app->Frame()->SendCommand(ID_FILE_CLOSE);
        ASSERT_NO_FATAL_FAILURE(ExpectClosed(motiontest::kKor3Template));
        const W writes = Writes({c.flag.c_str()});
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.front(), c.flag + "=1");
        for (size_t i = 1; i < writes.size(); ++i) EXPECT_EQ(writes[i], c.flag + "=0");
        plat::SetMessageBoxAnswerer(fixture);
        CloseProgram();
    }
}

// The drive menu watch's Read all while the drive holds its answer to the
// first row's read over the parameter channel (the module's selection is
// answered at once): the window lives on meanwhile; another node chosen
// keeps the values read; the page's node removed, the line dropped or the
// document closed leave nothing hanging and no freed row reached; a row
// never shows another's value; and the document closes once the reads have
// ended (its close ends the read at once).
TEST_F(LateDevice, AMenuWatchReadAllMeetsEveryEventWhileTheDriveHoldsAParameterRead) {
    ASSERT_NO_FATAL_FAILURE(StartOptionModule("CaldxLateMenuParam"));
    enum class Inside { OtherNode, NodeRemoved, LineDropped, CloseDocument };
    const std::pair<Inside, const char*> cases[] = {{Inside::OtherNode, "another node chosen"},
                                                    {Inside::NodeRemoved, "page's node removed"},
                                                    {Inside::LineDropped, "line dropped"},
                                                    {Inside::CloseDocument, "document closed"}};
    int pass = 0;
    for (const auto& c : cases) {
        const Inside e = c.first;
        SCOPED_TRACE(c.second);
        auto* page = dynamic_cast<vmRkMenuParameter*>(Choose(*view, *uapp, menuWatch));
        ASSERT_NE(page, nullptr);
        // The shortest menu keeps the reads few.
        TqlNode<>* head = SelectShortestMenu(*page);
        ASSERT_NE(head, nullptr);
        QAbstractButton* readAll = Button(*view, vmRkMenuParameter::kReadAll);
        ASSERT_NE(readAll, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return readAll->isEnabled(); })) << "Read all is off online";
        ++pass;
        W onDrive;
        for (TqlNode<>* row = head; row; row = row->GetNext()) {
            unsigned m = 0, p = 0;
            ASSERT_TRUE(vmRkMenuParameter::ParseMenuParameter(row->ElementAt(vmRkMenuParameter::kParameter).GetValue(), m, p));
            const int value = 5000 + pass * 100 + static_cast<int>(p);
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_param","menu":)" + std::to_string(m) + R"(,"param":)" + std::to_string(p) +
                                R"(,"value":)" + std::to_string(value) + "}"));
            onDrive.push_back(vmRkMenuParameter::FormatScaledValue(value, 2));
        }
        auto memory = [&] {
            W cells;
            for (TqlNode<>* row = head; row; row = row->GetNext())
                cells.push_back(row->ElementAt(vmRkMenuParameter::kMemory).GetValue());
            return cells;
        };
        boxes.clear();
        plat::MessageBoxAnswerer fixture;
        if (e == Inside::CloseDocument) fixture = AnswerNoToSaving();
        int ticks = 0;
        QTimer alive;
        QObject::connect(&alive, &QTimer::timeout, [&] { ++ticks; });
        alive.start(20);
        // The first read of the drive's parameter channel is held.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"hold","fn":64,"cls":16,"count":1})"));
        delivered = false;
        bool waitedWithTicks = false;
        QTimer inside;
        inside.setInterval(2);
        QObject::connect(&inside, &QTimer::timeout, [&] {
            if (delivered || !doc || !doc->GetStream()->IsReadWaiting() || !AnswerHeld()) return;
            delivered = true;
            inside.stop();
            // The window lives on while the drive holds the answer.
            const int from = ticks;
            waitedWithTicks = ProcessUntil([&] { return ticks > from + 1; }) && doc->GetStream()->IsReadWaiting();
            switch (e) {
            case Inside::OtherNode: Choose(*view, *uapp, other); break;
            case Inside::NodeRemoved: uapp->ShowAdvanceTab(0); break;
            case Inside::LineDropped: sim.Command(R"({"cmd":"drop"})"); break;
            case Inside::CloseDocument: app->Frame()->SendCommand(ID_FILE_CLOSE); break;
            }
            Release();
        });
        inside.start();
        QTest::mouseClick(readAll, Qt::LeftButton);
        inside.stop();
        alive.stop();
        EXPECT_TRUE(delivered) << "the event never came while the parameter was read";
        EXPECT_TRUE(waitedWithTicks) << "no timer ran while the drive held the read";
        ASSERT_NO_FATAL_FAILURE(OnTime());
        if (e == Inside::CloseDocument) {
            ASSERT_NO_FATAL_FAILURE(ExpectClosed(kRkTemplate));
            plat::SetMessageBoxAnswerer(fixture);
            break;
        }
        EXPECT_EQ(ProgressWindow(), nullptr) << "the progress window stays";
        switch (e) {
        case Inside::OtherNode:
            EXPECT_EQ(memory(), onDrive);
            EXPECT_EQ(uapp->GetUappCurrent(), other);
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
            break;
        case Inside::NodeRemoved:
            EXPECT_EQ(uapp->GetUappRoot()->FindNode(UAppNodeBase::idRkMenuParameters), nullptr);
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
            ASSERT_NO_FATAL_FAILURE(AdvancedViews(true));
            break;
        case Inside::LineDropped: {
            // The line comes back (the transport connects again): each row
            // shows its own value, or that it was not read; never another's.
            const W after = memory();
            for (size_t i = 0; i < after.size(); ++i)
                for (size_t j = 0; j < onDrive.size(); ++j)
                    if (j != i) EXPECT_NE(after[i], onDrive[j]) << "row " << i;
            EXPECT_TRUE(readAll->isEnabled()) << "Read all stays off";
            break;
        }
        case Inside::CloseDocument: break;
        }
    }
    CloseProgram();
}

}  // namespace
