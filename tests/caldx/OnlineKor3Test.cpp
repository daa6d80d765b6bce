// A Kor-3 project online, met through the widgets a user touches. A jog's
// velocity typed on its page after a download: with Device > Update Drive
// the drive holds the change, and after Disconnect, Reconnect takes the
// drive up again: it holds this very project. Without the update the drive
// lacks the change: Reconnect says the drive holds another application, and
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
    // answered as while projects travel.
    std::vector<std::string> panes;
    plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        for (const char* installation : {"Motor Definition file", "motor ddf files", "RkInitialize.ini"})
            if (r.text.find(installation) != std::string::npos) return IDOK;
        boxes.push_back(r.text);
        panes.push_back(ConnectionPane(doc));
        if (r.text.find("upload the NVM values") != std::string::npos) return IDNO;
        if (r.text.rfind("Save changes to ", 0) == 0) return IDNO;
        return IDOK;
    });

    const struct {
        const char* what;
        const char* typed;
        bool updated;
    } cases[] = {
        {"the drive updated: it holds the project", "7", true},
        {"the drive not updated: it lacks the velocity", "9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(doc->IsConnected()) << AllBoxes();
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Jog #0")));
        ASSERT_TRUE(hands::Enter(view, QStringLiteral("Velocity"), QString::fromLatin1(c.typed)));
        const int64_t typed = velocity();
        ASSERT_NE(DriveHolds(doc, "Jog.0.Vel"), typed) << "typing online wrote to the drive";
        ASSERT_TRUE(ProcessUntil([&] { return menus::Enabled(frame, "&Device", "&Update Drive"); }))
            << "Update Drive stays greyed after a change online";
        if (c.updated) {
            ASSERT_TRUE(menus::Choose(frame, "&Device", "&Update Drive"));
            EXPECT_TRUE(ProcessUntil([&] { return DriveHolds(doc, "Jog.0.Vel") == typed; })) << AllBoxes();
        }
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
        ASSERT_TRUE(ProcessUntil([&] { return ConnectionPane(doc) == "Disconnected"; })) << ConnectionPane(doc);
        boxes.clear();
        panes.clear();
        ASSERT_TRUE(menus::Choose(frame, "&Device", "Re&connect"));
        if (c.updated) {
            EXPECT_TRUE(ProcessUntil([&] { return doc->IsConnected() == TRUE; })) << AllBoxes();
            EXPECT_FALSE(Said("does not match the application previously downloaded")) << AllBoxes();
            EXPECT_TRUE(ProcessUntil([&] { return ConnectionPane(doc) == "Connected"; })) << ConnectionPane(doc);
            EXPECT_EQ(DriveHolds(doc, "Jog.0.Vel"), typed);
            EXPECT_EQ(velocity(), typed);
        } else {
            EXPECT_FALSE(doc->IsConnected());
            ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
            EXPECT_TRUE(Said("does not match the application previously downloaded")) << AllBoxes();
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
