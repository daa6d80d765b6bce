// The program starting and ending offscreen: what start-up builds with and
// without settings, the trace window switches, a second start finding the
// first, a clock that does not move, and a command-line file that cannot be
// opened.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "commhub/CKernel.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/msgloop.h"
#include "platform/winmsg.h"
#include "platform/settings.h"

#include <QMainWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

using namespace aft;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // A guard name of its own per test, so that tests never find each other.
    AServerApp::Environment Env() {
        AServerApp::Environment env;
        env.instanceName = "CaldxStartupTest-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        env.exitProcess = [this](int code) { exitCode = code; };
        return env;
    }
    TempHome home;
    int exitCode = -1;
};

// The messages another thread posts to a window of the program (as the
// registry's thread tells a page's controls of the values the device
// changed) reach it through the program's own event loop, with the trace
// window closed, however many are queued.
TEST_F(StartupTest, WindowMessagesPostedFromAnotherThreadReachTheWindowsByTheEventLoop) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    // As the program starts: no delivery installed beforehand.
    plat::RemoveQtMessageDelivery();
    QCoreApplication::sendPostedEvents();  // a delivery queued before goes now
    {
        AServerApp app(Env());
        ASSERT_TRUE(app.InitInstance({}));
        std::atomic<int> told{0};
        plat::FunctionWindow window([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_USER + 7) ++told;
            return 0;
        });
        // As many as a page of live values gets in a few poll cycles.
        constexpr int kPosted = 2000;
        std::thread([&] {
            for (int i = 0; i < kPosted; ++i) PostMessage(window.Handle(), WM_USER + 7, 0, 0);
        }).join();
        EXPECT_TRUE(ProcessUntil([&] { return told.load() == kPosted; }))
            << told.load() << " of " << kPosted << " posted messages came";
        app.ExitInstance();
        delete app.Frame();
    }
    plat::InstallQtMessageDelivery();
}

TEST_F(StartupTest, WithoutSettingsTheFrameAndKernelComeUpAndTheTraceStaysClosed) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp app(Env());
    ASSERT_TRUE(app.InitApplication());
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(app.Frame(), nullptr);
    EXPECT_TRUE(app.Frame()->isVisible());
    EXPECT_EQ(app.Frame()->windowTitle(), QStringLiteral("Coldmere - Caldris Pro"));
    EXPECT_EQ(app.Frame()->objectName(), QStringLiteral("CaldrisKor3Class"));
    EXPECT_EQ(app.GetMainWidget(), app.Frame());
    ASSERT_NE(app.Kernel(), nullptr);
    EXPECT_EQ(CKernel::Get(), app.Kernel());
    EXPECT_EQ(app.Trace().IsCreated(), 0);
    EXPECT_EQ(app.ShowCommand(), 1);
    EXPECT_EQ(plat::RegistryKey(), "Coldmere");
    EXPECT_EQ(app.HelpFile(), "Caldx.chm");
    EXPECT_TRUE(app.Frame()->IsScannerManager());
    EXPECT_TRUE(boxes.Shown().empty());
    // Settings written by start-up: the application mode.
    EXPECT_NE(ReadFile(home.Ini()).find("Mode=1"), std::string::npos) << ReadFile(home.Ini());

    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(app.Kernel(), nullptr);
    EXPECT_EQ(CKernel::Get(), nullptr);
    delete app.Frame();
}

TEST_F(StartupTest, TraceSwitchesOpenTheTraceWindowWithOrWithoutItsFile) {
    struct Case {
        const char* ini;
        int created, toFile;
    } cases[] = {
        {"[General]\nTRACE_DLG=1\n", 1, 1},
        {"[General]\nTRACE_DLG=1\nTRACE_DLG_TO_FILE=0\n", 1, 0},
        {"[General]\nTRACE_DLG=0\nTRACE_DLG_TO_FILE=1\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        home.WriteIni(c.ini);
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        AServerApp app(Env());
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(app.Trace().IsCreated() != 0, c.created != 0);
        if (c.created) {
            EXPECT_NE(app.Trace().IsDisplaying(), 0);
            EXPECT_EQ(app.Trace().IsLoggingToFile() != 0, c.toFile != 0);
        }
        app.ExitInstance();
        delete app.Frame();
    }
}

TEST_F(StartupTest, AStoredShowCommandReplacesTheStartersOne) {
    home.WriteIni("[Application]\nShow=3\n");
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp app(Env());
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.ShowCommand(), 3);
    app.ExitInstance();
    delete app.Frame();
}

TEST_F(StartupTest, ASecondStartRaisesTheFirstAndAsksBeforeRunningAgain) {
    plat::ScopedMessageBoxAnswer boxes(IDNO);
    const AServerApp::Environment env = Env();
    AServerApp first(env);
    ASSERT_TRUE(first.InitInstance({}));
    first.Frame()->showMinimized();
    ASSERT_TRUE(boxes.Shown().empty());

    {
        AServerApp second(env);
        EXPECT_FALSE(second.InitInstance({}));
        EXPECT_EQ(second.Frame(), nullptr);
        EXPECT_EQ(second.Kernel(), nullptr);
    }
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Multiple running Caldris");
    EXPECT_EQ(boxes.Shown()[0].text,
              "Caldris is already running, would you like to start another instance?\n\n"
              "NOTE: If you run multiple instances of Caldris, you will be unable\n"
              "to connect to devices if they reside on the same serial comm port.");
    EXPECT_EQ(boxes.Shown()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
    // The first instance was asked to the front and restored.
    EXPECT_TRUE(ProcessUntil([&] { return !first.Frame()->isMinimized(); }));

    // Yes starts another one beside it.
    boxes.SetAnswer(IDYES);
    {
        AServerApp another(env);
        EXPECT_TRUE(another.InitInstance({}));
        another.ExitInstance();
        delete another.Frame();
    }
    first.ExitInstance();
    delete first.Frame();
}

TEST_F(StartupTest, AClockThatDoesNotMoveEndsTheProcessWithAWarning) {
    EXPECT_TRUE(AServerApp::IsClockRunning([] { return 11u; }, 10));
    std::atomic<int> reads{0};
    EXPECT_TRUE(AServerApp::IsClockRunning([&] { return reads++ == 0 ? 10u : 11u; }, 10));
    EXPECT_FALSE(AServerApp::IsClockRunning([] { return 10u; }, 10));

    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env = Env();
    env.clock = [] { return 42u; };
    AServerApp app(env);
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(app.Frame(), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("The multimedia clock in your machine is not responding."), std::string::npos);
    EXPECT_NE(boxes.Shown()[0].text.find("Either repair the multimedia clock or replace it"), std::string::npos);
}

TEST_F(StartupTest, ACommandLineFileThatCannotBeOpenedLeavesTheProgramRunning) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp app(Env());
    ASSERT_TRUE(app.InitInstance({"\"/nonexistent/My", "Project.cvx\""}));
    EXPECT_TRUE(app.Frame()->isVisible());
    EXPECT_FALSE(boxes.Shown().empty());
    app.ExitInstance();
    delete app.Frame();
}

TEST_F(StartupTest, AnAutomationStartKeepsTheWindowHidden) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp app(Env());
    ASSERT_TRUE(app.InitInstance({"/Automation"}));
    EXPECT_FALSE(app.Frame()->isVisible());
    app.ExitInstance();
    delete app.Frame();
}

}  // namespace
