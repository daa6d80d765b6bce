// A link that fails as real links do, met through the widgets a user
// touches: a Kor-3 project downloaded through Device > Download over the
// serial line while the line goes silent part-way through the project's
// data (a cable pulled out). The download says it failed and lets the line
// go: the project is still the user's, still marked for a download, and the
// status bar says Disconnected. The cable back in, Reconnect tells that the
// drive does not hold this project and a full Download gives it the
// project. Online, the cable pulled again: the program says so and goes
// offline; back in, Reconnect takes the drive up again. The project
// window's close box pressed while a download runs: the window stays while
// the program asks whether to cancel it; No lets the download end with the
// project and its window kept, Yes closes both once the download has ended.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CView.h"
#include "registry/CoRegistry.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ProjectForTheDrive.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/sim/SimDevice.h"
#include "tests/sim/SimValues.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace aft;

namespace lostlink {

class LostLink : public roundtrip::ProjectForTheDriveTest {
protected:
    // How many registry stream blocks (function 0x5A to unit 1) the drive
    // took since its log was cleared.
    int StreamBlocks() {
        const std::string log = sim.Command(R"({"cmd":"log"})");
        int n = 0;
        for (size_t at = log.find("\"frame\": \"015a"); at != std::string::npos;
             at = log.find("\"frame\": \"015a", at + 1))
            ++n;
        return n;
    }
};

TEST_F(LostLink, ADownloadWhoseLineGoesSilentFailsThenReconnectAndDownloadSucceed) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    AServerApp app(InstanceNamed("CaldxLostLink-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = NewKor3ForTheDrive(app);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    auto lineVoltage = [&] { return roundtrip::ProjectValue(doc->GetCoRegistry(), "MotorAxis.LineVoltage"); };

    // The drive holds the project: a download with 115 Volts typed.
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Line Voltage"), QStringLiteral("115 Volts")));
    const int64_t first = lineVoltage();
    PickFirstScannedDevice(nullptr, nullptr);
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    ASSERT_TRUE(ProcessUntil([&] { return !doc->IsTransferring() && doc->IsConnected() == TRUE; })) << AllBoxes();
    ASSERT_EQ(DriveHolds(doc, "MotorAxis.LineVoltage"), first) << AllBoxes();
    const int warmStarts = WarmStarts();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ASSERT_FALSE(doc->IsConnected());

    // Offline, 230 Volts typed; the next download's line goes silent once
    // the drive has taken part of the project (a cable pulled out).
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Line Voltage"), QStringLiteral("230 Volts")));
    const int64_t typed = lineVoltage();
    ASSERT_NE(typed, first);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
    constexpr int kTaken = 12;  // of the 27 or so blocks a new project takes
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":90,"count":-1,"skip":)" + std::to_string(kTaken) +
                        "}"));
    // The project has its drive's path now: Download goes there without a scan.
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    EXPECT_TRUE(ProcessUntil([&] { return !doc->IsTransferring(); }, 120000));
    EXPECT_GT(StreamBlocks(), kTaken) << "the line went silent before the download reached it";
    EXPECT_FALSE(doc->IsConnected()) << AllBoxes();
    EXPECT_EQ(WarmStarts(), warmStarts) << "a drive restarted with half a project";
    // It says the download failed, and why.
    EXPECT_TRUE(Said("disconnected during the download.  The download was not completed.")) << AllBoxes();
    // The project is as the user left it, still to be downloaded.
    EXPECT_EQ(lineVoltage(), typed);
    EXPECT_EQ(doc->GetRegistry()->IsTargetModified(), S_OK);
    EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(doc) == "Disconnected"; })) << ConnectionPane(doc);
    EXPECT_TRUE(menus::Enabled(frame, "&Device", "Down&load"));
    menus::Shot(frame, "lostlink_download_failed.png");

    // The cable back in. The drive holds part of a project and the project
    // was changed since its last download: Reconnect says they do not match
    // and leaves the project offline; a full download gives the drive the
    // project and takes it online.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
    EXPECT_FALSE(doc->IsConnected());
    EXPECT_TRUE(Said("does not match the application previously downloaded")) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(doc) == "Disconnected"; })) << ConnectionPane(doc);
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
    EXPECT_TRUE(ProcessUntil([&] { return !doc->IsTransferring() && doc->IsConnected() == TRUE; })) << AllBoxes();
    EXPECT_EQ(WarmStarts(), warmStarts + 1) << AllBoxes();
    EXPECT_EQ(DriveHolds(doc, "MotorAxis.LineVoltage"), typed) << AllBoxes();
    EXPECT_NE(doc->GetRegistry()->IsTargetModified(), S_OK);
    EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(doc) == "Connected"; })) << ConnectionPane(doc);

    // Online, the cable pulled out again: polling finds the line silent, the
    // program says so and lets the drive go. Back in, Reconnect takes the
    // drive up again: it holds this very project.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Status")));
    boxes.clear();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"timeout","count":-1})"));
    EXPECT_TRUE(ProcessUntil([&] { return Said("Check your connections"); }, 120000)) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return !doc->IsConnected() && ConnectionPane(doc) == "Disconnected"; }))
        << ConnectionPane(doc);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
    boxes.clear();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
    EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
    EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(doc) == "Connected"; })) << ConnectionPane(doc);
    for (const std::string& b : boxes) EXPECT_NE(b.find("upload the NVM values"), std::string::npos) << AllBoxes();
    EXPECT_EQ(lineVoltage(), typed);

    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// The close box of a project window pressed while its download runs (the
// drive holds a block of it unanswered): the window stays while the program
// asks whether to cancel the download. No keeps the project and its window,
// and the download, let go on, ends online; Yes then closes them once the
// download has ended.
TEST_F(LostLink, ClosingAProjectWindowDuringADownloadKeepsItUntilTheDownloadEnds) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    AServerApp app(InstanceNamed("CaldxCloseDuringDownload-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = NewKor3ForTheDrive(app);
    ASSERT_NE(doc, nullptr);
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);
    auto open = [&] {
        const auto& docs = kor3->GetDocuments();
        return std::find(docs.begin(), docs.end(), doc) != docs.end();
    };
    auto projectWindow = [&]() -> QPointer<CMDIChildWnd> {
        CView* view = doc->GetFirstView();
        return view ? view->GetParentFrame() : nullptr;
    };
    int cancelAnswer = IDNO;
    int cancelAsked = 0;
    // The answers below hold this test's counts: the travelling answers
    // come back when the test leaves, before the program goes.
    struct AnswersBack {
        plat::MessageBoxAnswerer travelling;
        ~AnswersBack() { plat::SetMessageBoxAnswerer(travelling); }
    } answersBack;
    answersBack.travelling = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        for (const char* installation : {"Motor Definition file", "motor ddf files", "RkInitialize.ini"})
            if (r.text.find(installation) != std::string::npos) return IDOK;
        boxes.push_back(r.text);
        if (r.text.find("device operation of this document is still running") != std::string::npos) {
            ++cancelAsked;
            return cancelAnswer;
        }
        if (r.text.find("upload the NVM values") != std::string::npos) return IDNO;
        if (r.text.rfind("Save changes to ", 0) == 0) return IDNO;
        return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
    });
    auto held = [&] { return sim.Command(R"({"cmd":"held"})").find("\"held\": 1") != std::string::npos; };

    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No: the download goes on" : "Yes: the download is cancelled");
        cancelAnswer = answer;
        cancelAsked = 0;
        const QPointer<CMDIChildWnd> window = projectWindow();
        ASSERT_FALSE(window.isNull());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"hold","fn":90,"skip":8})"));
        // The download runs inside the command; the user presses the close
        // box while the drive holds a block of it, then the drive answers.
        bool pressed = false, keptWhileAsked = false;
        QTimer closeBox;
        QObject::connect(&closeBox, &QTimer::timeout, [&] {
            if (pressed || !doc->IsTransferring() || !held()) return;
            pressed = true;
            window->close();  // its close box
            keptWhileAsked = !window.isNull() && window->isVisible() && open() && projectWindow() == window;
            sim.Cmd(R"({"cmd":"release"})");
            sim.Cmd(R"({"cmd":"clear_faults"})");
        });
        closeBox.start(20);
        if (answer == IDNO) PickFirstScannedDevice(nullptr, nullptr);
        ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
        ASSERT_TRUE(ProcessUntil([&] { return pressed && (!open() || !doc->IsTransferring()); }, 120000)) << AllBoxes();
        closeBox.stop();
        EXPECT_EQ(cancelAsked, 1) << AllBoxes();
        EXPECT_TRUE(keptWhileAsked);
        if (answer == IDNO) {
            // Let go on, the download ends and the project stays online in
            // its window.
            EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
            EXPECT_TRUE(open());
            EXPECT_FALSE(window.isNull());
            EXPECT_TRUE(window && window->isVisible());
            EXPECT_FALSE(doc->IsClosePending());
            ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
        } else {
            // Cancelled, the project and its window go once the download
            // has ended.
            EXPECT_TRUE(ProcessUntil([&] { return !open() && window.isNull(); })) << AllBoxes();
        }
    }
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace lostlink
