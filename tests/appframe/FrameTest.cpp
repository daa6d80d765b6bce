// The main frame offscreen: the heartbeat to documents' proxies, the client
// list, the flash-exit guard, the batch-test menu, the toolbar, and the
// window position written to the INI file (read back with Python).
#include "FrameFixture.h"
#include "appframe/QdDefaults.h"
#include "appframe/QdDocProxy.h"
#include "appframe/QdMessages.h"
#include "appframe/QdMultiDocTemplate.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

using namespace aft;

namespace {

using FrameTest = FrameFixture;

// Reads an INI value the way another program would.
std::string PyIni(const std::string& file, const std::string& section, const std::string& key) {
    // configparser folds keys to lower case by default; optionxform=str keeps them as written, so
    // a key must match in case too. A missing section or key makes Python stop with nothing on its
    // standard output, and the result is then an empty string.
    const std::string cmd = "/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                            "c.optionxform=str; c.read(sys.argv[1]); print(c[sys.argv[2]][sys.argv[3]])\" '" +
                            file + "' '" + section + "' '" + key + "'";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST_F(FrameTest, TwoDocumentsReceiveTheHeartbeatAndAClosedOneStopsGettingIt) {
    MainFrame& frame = Frame();
    TestDoc* a = NewDoc();
    TestDoc* b = NewDoc();
    ASSERT_TRUE(a && b);
    a->ProxyConnect();
    b->ProxyConnect();
    // Connecting the two proxies is what puts them in the frame's client list; both must be there
    // before ticks are awaited.
    ASSERT_EQ(frame.GetClients().size(), 2u);
    ASSERT_TRUE(ProcessUntil([&] { return a->m_ticks >= 3 && b->m_ticks >= 3; }));

    a->OnCloseDocument();  // deletes a; its proxy leaves the list
    EXPECT_EQ(frame.GetClients().size(), 1u);
    // Taken after the close, so the two further ticks can only be ones that b got once a was gone.
    // From here on a points to a deleted document and must not be read.
    const int before = b->m_ticks;
    ASSERT_TRUE(ProcessUntil([&] { return b->m_ticks >= before + 2; }));
}

TEST_F(FrameTest, ClientListCountsRegistrationsAndDropsWindowsThatWent) {
    MainFrame& frame = Frame();
    int ticks = 0;
    plat::FunctionWindow client([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == QdMsg::SYSTIMER()) ++ticks;
        return 0;
    });
    const LPARAM h = reinterpret_cast<LPARAM>(client.Handle());
    EXPECT_EQ(SendMessage(frame.Handle(), QdMsg::ADD_CLIENT(), 0, h), 1);
    // The same window registers twice on purpose: two registrations less the one removal below
    // leave it in the list.
    EXPECT_EQ(SendMessage(frame.Handle(), QdMsg::ADD_CLIENT(), 0, h), 1);
    frame.OnTimer(1);
    ASSERT_TRUE(ProcessUntil([&] { return ticks >= 2; }));
    EXPECT_EQ(SendMessage(frame.Handle(), QdMsg::REMOVE_CLIENT(), 0, h), 1);
    EXPECT_EQ(frame.GetClients().size(), 1u);
    EXPECT_EQ(SendMessage(frame.Handle(), QdMsg::REMOVE_CLIENT(), 0, 12345), 1);  // not there: nothing happens
    EXPECT_EQ(frame.GetClients().size(), 1u);

    // A window that goes without unregistering is never posted to again.
    auto gone = std::make_unique<plat::FunctionWindow>(nullptr);
    frame.AddClient(0, reinterpret_cast<LPARAM>(gone->Handle()));
    gone.reset();
    frame.OnTimer(1);
    // The one entry left is client, still registered once from above; the destroyed window's entry
    // does not outlast this timer pass.
    EXPECT_EQ(frame.GetClients().size(), 1u);
}

TEST_F(FrameTest, FlashGuardKeepsTheFrameOpenUntilTheUpgradeEnds) {
    MainFrame& frame = Frame();
    frame.show();
    // Must be in place before close(), because the refusal comes as a message box, which is
    // recorded here and can be read through Shown().
    plat::ScopedMessageBoxAnswer answers;
    frame.SetFlashEnabled();
    EXPECT_TRUE(frame.IsFlashEnabled());
    EXPECT_FALSE(frame.close());
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_NE(answers.Shown()[0].text.find("can not be terminated while Flash Upgrade is running"), std::string::npos);
    EXPECT_TRUE(frame.isVisible());

    // Posted, not sent: the flag falls only when the event loop delivers the message, hence the
    // wait below.
    PostMessage(frame.Handle(), QdMsg::FLASH_EXIT(), 0, 0);
    ASSERT_TRUE(ProcessUntil([&] { return !frame.IsFlashEnabled(); }));
    EXPECT_TRUE(frame.close());
    // Still the one box from the refused close, so the second close went through without asking.
    EXPECT_EQ(answers.Shown().size(), 1u);
}

TEST_F(FrameTest, BatchTestItemsFollowEachFlashItemOnce) {
    // Written before the frame exists, so the setting is in place whenever the frame comes to read
    // it.
    WritePrivateProfileString("GENERAL", "BATCHTEST", "1", m_home.Ini().c_str());
    MainFrame& frame = Frame();
    QMenu* tools = frame.menuBar()->addMenu(QStringLiteral("&Tools"));
    for (const char* t : {"&Options", "Program Flas&h", "Flash &Upgrade", "&Watch"}) tools->addAction(QString::fromLatin1(t));
    frame.OnChangeFileMenu();
    // The second call meets a menu that already has the batch items and must add nothing.
    frame.OnChangeFileMenu();
    std::vector<std::string> texts;
    for (QAction* a : tools->actions()) texts.push_back(a->text().toStdString());
    // Two of the four items are flash items and each is followed by its own pair, so 4 + 2 * 2 = 8
    // entries; "&Options" and "&Watch" get none.
    const std::vector<std::string> want = {"&Options",       "Program Flas&h", "&Batch Test", "&Abort BatchTest",
                                           "Flash &Upgrade", "&Batch Test",    "&Abort BatchTest", "&Watch"};
    EXPECT_EQ(texts, want);
    EXPECT_EQ(MainFrame::FindMenuItem(tools, "flash &upgrade"), -1);  // exact text only
}

TEST_F(FrameTest, ToolbarSwitchesAndComesBack) {
    MainFrame& frame = Frame();
    const std::vector<UINT> own = {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_UPLOAD_ALL, ID_HELP_INDEX};
    EXPECT_EQ(frame.GetToolbarCommands(), own);
    // The result 1 does not tell whether the toolbar changed: an unknown ID gives it as well, so
    // the commands are compared separately.
    EXPECT_EQ(SendMessage(frame.Handle(), QdMsg::CHANGE_TOOLBAR(), 9999, 0), 1);  // no such toolbar: unchanged
    EXPECT_EQ(frame.GetToolbarCommands(), own);
    // Restoring with no switch before it must leave the frame's own toolbar as it was.
    EXPECT_EQ(SendMessage(frame.Handle(), QdMsg::RESTORE_TOOLBAR(), 0, 0), 1);
    EXPECT_EQ(frame.GetToolbarCommands(), own);
}

TEST_F(FrameTest, WindowPositionSurvivesSaveAndLoadAlsoWhenNegative) {
    struct Case {
        std::array<int, 4> corners;
    };
    // The corners are left, top, right, bottom. The first case lies left of and above the origin,
    // as on a second monitor, and is 1000 wide and 740 high.
    for (const Case& c : {Case{{-1200, -40, -200, 700}}, Case{{30, 20, 830, 620}}}) {
        QdDefaults().SetWindowPosition(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
        // Preset to "1" so that the "0" read at the end proves that the value was rewritten during
        // the frame's life.
        WritePrivateProfileString("General", "Advanced Tab", "1", m_home.Ini().c_str());
        // Frame() hands back an existing frame, so the one from the round before has to go first;
        // otherwise the new position would never be loaded. In the first round there is none and
        // this does nothing.
        m_frame.reset();
        MainFrame& frame = Frame();
        // Only the upper left corner is compared on the window itself; the lower right one is
        // checked through the INI file.
        EXPECT_EQ(frame.geometry().left(), c.corners[0]);
        EXPECT_EQ(frame.geometry().top(), c.corners[1]);
        frame.close();
        EXPECT_EQ(PyIni(m_home.Ini(), "Application", "WindowPositionULX"), std::to_string(c.corners[0]));
        EXPECT_EQ(PyIni(m_home.Ini(), "Application", "WindowPositionULY"), std::to_string(c.corners[1]));
        EXPECT_EQ(PyIni(m_home.Ini(), "Application", "WindowPositionLRX"), std::to_string(c.corners[2]));
        EXPECT_EQ(PyIni(m_home.Ini(), "Application", "WindowPositionLRY"), std::to_string(c.corners[3]));
        EXPECT_EQ(PyIni(m_home.Ini(), "General", "Advanced Tab"), "0");
        EXPECT_EQ(PyIni(m_home.Ini(), "Application", "Show"), "1");
    }
}

TEST_F(FrameTest, ScannerManagerLivesAsLongAsTheFrameWindow) {
    MainFrame& frame = Frame();
    EXPECT_TRUE(frame.IsScannerManager());
    // Closing does not delete the frame object, which the fixture still owns, so it can be asked
    // again afterwards.
    frame.close();
    EXPECT_FALSE(frame.IsScannerManager());
}

TEST_F(FrameTest, ShowAdvancedTabGoesToTheActiveDocumentsView) {
    MainFrame& frame = Frame();
    TestDoc* doc = NewDoc();
    ASSERT_TRUE(doc);
    auto* view = dynamic_cast<TestView*>(doc->GetFirstView());
    ASSERT_TRUE(view);
    EXPECT_EQ(frame.GetActiveQdDoc(), doc);
    EXPECT_EQ(SendMessage(frame.Handle(), QdMsg::SHOW_ADVANCED_TAB(), 1, 0), 0);
    // The view need not have the message when SendMessage returns, so the event loop runs until it
    // arrives. The wParam 1 must come through unchanged.
    ASSERT_TRUE(ProcessUntil([&] { return !view->m_messages.empty(); }));
    EXPECT_EQ(view->m_messages[0].msg, QdMsg::SHOW_ADVANCED_TAB());
    EXPECT_EQ(view->m_messages[0].w, 1u);
}

}  // namespace
