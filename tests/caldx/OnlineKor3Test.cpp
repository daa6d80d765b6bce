// A Kor-3 project online, met through the widgets a user touches. A jog's
// velocity typed on its page after a download: with Device > Update Drive
// the drive holds the change, and after Disconnect, Reconnect takes the
// drive up again: it holds this very project. Disconnect with the change not
// sent asks whether to send it (Update Drive) or drop it (the project takes
// the drive's value back), or to stay online; either way Reconnect takes the
// drive up again. The line lost with the change unsent: Reconnect says the
// drive holds another application and that the unsent change is why, and
// while it says so the project is offline and its status bar says
// Disconnected. The Gearing page's Gear Activate held: its Online tab shows
// the gearing in progress and at velocity, and neither once let go.
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "registry/CoRegistry.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/ProjectForTheDrive.h"
#include "tests/caldx/UserHands.h"
#include "tests/sim/SimDevice.h"
#include "tests/sim/SimValues.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace aft;

namespace onlinekor3 {

class OnlineKor3 : public roundtrip::ProjectForTheDriveTest {};

TEST_F(OnlineKor3, ADriveUpdatedWithTheOnlineEditsReconnectsOneWithoutThemIsRefusedOffline) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    AServerApp app(InstanceNamed("CaldxOnlineUpdate-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = DownloadedKor3Showing(app, QStringLiteral("Jog #0"));
    ASSERT_NE(doc, nullptr) << AllBoxes();
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    auto velocity = [&] { return roundtrip::ProjectValue(doc->GetCoRegistry(), "Jog.0.Vel"); };
    // What the connection pane said while each box was shown; the boxes
    // answered as while projects travel, Disconnect's question about the
    // changes not sent as each case says (one answer after another).
    std::vector<std::string> panes;
    std::vector<int> unsentAnswers;
    const std::string unsentQuestion = "Changes made while online have not been sent to the drive.";
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        for (const char* installation : {"Motor Definition file", "motor ddf files", "RkInitialize.ini"})
            if (r.text.find(installation) != std::string::npos) return IDOK;
        boxes.push_back(r.text);
        panes.push_back(ConnectionPane(doc));
        if (r.text.find("upload the NVM values") != std::string::npos) return IDNO;
        if (r.text.rfind("Save changes to ", 0) == 0) return IDNO;
        if (r.text.rfind(unsentQuestion, 0) == 0) {
            if (unsentAnswers.empty()) return IDCANCEL;
            const int answer = unsentAnswers.front();
            unsentAnswers.erase(unsentAnswers.begin());
            return answer;
        }
        return IDOK;
    });

    enum How { kUpdated, kCancelThenSend, kDropped, kLineLost };
    const struct {
        const char* what;
        const char* typed;
        How how;
    } cases[] = {
        {"the drive updated: it holds the project", "7", kUpdated},
        {"Disconnect asks: Cancel stays online, Yes sends the change", "9", kCancelThenSend},
        {"Disconnect asks: No drops the change, the project takes the drive's back", "11", kDropped},
        {"the line lost with the change unsent: Reconnect names it as the cause", "13", kLineLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(doc->IsConnected()) << AllBoxes();
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Jog #0")));
        const int64_t before = DriveHolds(doc, "Jog.0.Vel");
        ASSERT_TRUE(hands::Enter(view, QStringLiteral("Velocity"), QString::fromLatin1(c.typed)));
        const int64_t typed = velocity();
        ASSERT_NE(DriveHolds(doc, "Jog.0.Vel"), typed) << "typing online wrote to the drive";
        ASSERT_TRUE(ProcessUntil([&] { return menus::Enabled(frame, "&Device", "&Update Drive"); }))
            << "Update Drive stays greyed after a change online";
        boxes.clear();
        switch (c.how) {
            case kUpdated:
                ASSERT_TRUE(menus::Choose(frame, "&Device", "&Update Drive"));
                EXPECT_TRUE(ProcessUntil([&] { return DriveHolds(doc, "Jog.0.Vel") == typed; })) << AllBoxes();
                ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
                EXPECT_TRUE(boxes.empty()) << AllBoxes();
                break;
            case kCancelThenSend:
                unsentAnswers = {IDCANCEL};
                ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
                EXPECT_TRUE(doc->IsConnected()) << "Cancel went offline";
                EXPECT_EQ(ConnectionPane(doc), "Connected");
                ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
                EXPECT_EQ(boxes[0].rfind(unsentQuestion, 0), 0u) << AllBoxes();
                unsentAnswers = {IDYES};
                ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
                EXPECT_EQ(DriveHolds(doc, "Jog.0.Vel"), typed) << AllBoxes();
                break;
            case kDropped:
                unsentAnswers = {IDNO};
                ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
                ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
                EXPECT_EQ(DriveHolds(doc, "Jog.0.Vel"), before) << "the dropped change reached the drive";
                EXPECT_EQ(velocity(), before) << "the project kept the dropped change";
                break;
            case kLineLost:
                // The Status page polls the drive: it finds the line silent.
                ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Status")));
                ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"timeout","count":-1})"));
                EXPECT_TRUE(ProcessUntil([&] { return Said("Check your connections"); }, 120000)) << AllBoxes();
                ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
                break;
        }
        ASSERT_TRUE(ProcessUntil([&] { return ConnectionPane(doc) == "Disconnected"; })) << ConnectionPane(doc);
        EXPECT_FALSE(doc->IsConnected());
        boxes.clear();
        panes.clear();
        ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
        if (c.how != kLineLost) {
            const int64_t held = c.how == kDropped ? before : typed;
            EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
            EXPECT_FALSE(Said("does not match the application previously downloaded")) << AllBoxes();
            EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(doc) == "Connected"; })) << ConnectionPane(doc);
            EXPECT_EQ(DriveHolds(doc, "Jog.0.Vel"), held);
            EXPECT_EQ(velocity(), held);
            EXPECT_FALSE(menus::Enabled(frame, "&Device", "&Update Drive")) << "something is left to send";
        } else {
            EXPECT_FALSE(doc->IsConnected());
            ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
            EXPECT_TRUE(Said("does not match the application previously downloaded")) << AllBoxes();
            EXPECT_TRUE(Said("Cause: a change made while online was not sent to the drive")) << AllBoxes();
            // While the refusal is read, the project is offline and says so.
            EXPECT_EQ(panes, std::vector<std::string>{"Disconnected"});
            EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(doc) == "Disconnected"; })) << ConnectionPane(doc);
            EXPECT_EQ(velocity(), typed) << "the project lost what was typed";
            EXPECT_TRUE(menus::Enabled(frame, "&Device", "Re&connect"));
        }
    }
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

TEST_F(OnlineKor3, TheGearingPagesOnlineTabFollowsTheGearingHeldOnThePage) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"kor3"})"));
    AServerApp app(InstanceNamed("CaldxOnlineGearing-"));
    MainFrame* frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = DownloadedKor3Showing(app, QStringLiteral("Gearing"));
    ASSERT_NE(doc, nullptr) << AllBoxes();
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    QAbstractButton* activate = nullptr;
    for (QAbstractButton* b : view->GetSoftView()->GetWindow()->findChildren<QAbstractButton*>())
        if (b->text() == QLatin1String("Gear Activate") && b->isVisible()) activate = b;
    ASSERT_NE(activate, nullptr) << "no Gear Activate on the Gearing page";
    ASSERT_TRUE(ProcessUntil([&] { return activate->isEnabled(); })) << "Gear Activate stays greyed online";
    auto shown = [&] {
        return hands::Shown(view, QStringLiteral("Command In Progress")) + "," + hands::Shown(view, QStringLiteral("At Vel"));
    };
    EXPECT_TRUE(ProcessUntil([&] { return shown() == "0,0"; })) << shown();
    QTest::mousePress(activate, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return shown() == "1,1"; })) << "held: " << shown();
    QTest::mouseRelease(activate, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([&] { return shown() == "0,0"; })) << "let go: " << shown();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace onlinekor3
