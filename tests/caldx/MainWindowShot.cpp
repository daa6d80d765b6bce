// The program's main window on a real X server (a private Xvfb display):
// it comes up with its title, menu, tool bar and status bar inside the
// screen, and a screenshot of the whole screen is kept.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace aft;

namespace {

// An X server of our own for this process, on the first free display.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~XServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// The private X server and the application on it, made once for the process.
const std::string& Display() {
    static XServer x;  // lives as long as the process's Qt application
    if (!x.Display().empty()) {
        setenv("DISPLAY", x.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        App();
    }
    return x.Display();
}

// A window manager on the private display for as long as it lives: the
// windows get frames (a title bar above their contents) and can be
// maximised as a person does it.
// It has taken the screen when it is made: a window mapped before the
// manager takes over is reparented under it, and the toolkit did not always
// see that window exposed again (on a loaded machine, about one run in four
// of this program waited in vain). The manager's start-up command tells
// through a named pipe that it runs.
class WindowManager {
public:
    WindowManager() {
        char dir[] = "/tmp/caldx-wm-XXXXXX";
        const bool fifo = mkdtemp(dir) && mkfifo((std::string(dir) + "/ready").c_str(), 0600) == 0;
        m_dir = fifo ? dir : "";
        const std::string ready = m_dir + "/ready";
        const std::string startup = "sh -c 'echo ready > " + ready + "'";
        m_pid = fork();
        if (m_pid == 0) {
            if (fifo)
                execlp("openbox", "openbox", "--startup", startup.c_str(), (char*)nullptr);
            else
                execlp("openbox", "openbox", (char*)nullptr);
            _exit(127);
        }
        if (!fifo || m_pid < 0) return;
        // Opened without waiting for a writer: poll tells when one writes.
        const int fd = open(ready.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return;
        pollfd p{fd, POLLIN, 0};
        m_ready = poll(&p, 1, 60000) == 1 && (p.revents & POLLIN);
        close(fd);
    }
    ~WindowManager() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }
    bool Ready() const { return m_ready; }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t m_pid = -1;
    std::string m_dir;
    bool m_ready = false;
};

TEST(MainWindowOnX, TheMainWindowComesUpWithItsMenuAndBars) {
    ASSERT_FALSE(Display().empty()) << "Xvfb did not start";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TempHome home;
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env;
    env.instanceName = "CaldxMainWindowShot-" + std::to_string(getpid());
    {
        // A new user's first start: the whole window on the screen, four
        // fifths of it each way, in its middle.
        AServerApp first(env);
        ASSERT_TRUE(first.InitInstance({}));
        MainFrame* frame = first.Frame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 60000));
        const QRect work = frame->screen()->availableGeometry();
        EXPECT_TRUE(work.contains(frame->frameGeometry()));
        EXPECT_EQ(frame->size(), QSize(work.width() * 4 / 5, work.height() * 4 / 5));
        EXPECT_GT(frame->y(), work.top());
        // The user moves and sizes it; the next start brings it back there.
        frame->resize(900, 640);
        frame->move(60, 50);
        QApplication::processEvents();
        first.ExitInstance();
        delete frame;
    }
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    MainFrame* frame = app.Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 60000));
    EXPECT_EQ(frame->pos(), QPoint(60, 50));
    EXPECT_EQ(frame->size(), QSize(900, 640));
    frame->resize(1024, 700);
    frame->move(40, 40);
    QApplication::processEvents();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Coldmere - Caldris Pro"));
    EXPECT_EQ(frame->menuBar()->actions().size(), 6);
    EXPECT_TRUE(frame->ToolBar()->isVisible());
    EXPECT_TRUE(frame->statusBar()->isVisible());
    const QRect screen = frame->screen()->geometry();
    EXPECT_TRUE(screen.contains(frame->frameGeometry())) << "window outside the screen";
    const QPixmap shot = frame->screen()->grabWindow(0);
    EXPECT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot.save(QString("%1/main_window_xvfb.png").arg(dir)));
    }
    app.ExitInstance();
    delete frame;
}

// Under a window manager: a window maximised when the program ends starts
// maximised, and going back to normal it takes the place and size it had
// before it was maximised, start after start (its frame's corner, title bar
// included, never the contents' corner).
TEST(MainWindowOnX, AMaximisedWindowComesBackMaximisedAndRestoresItsPlace) {
    ASSERT_FALSE(Display().empty()) << "Xvfb did not start";
    WindowManager wm;
    ASSERT_TRUE(wm.Ready()) << "the window manager did not start";
    TempHome home;
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env;
    env.instanceName = "CaldxMainWindowMaximised-" + std::to_string(getpid());
    const QPoint place(60, 50);
    const QSize size(900, 640);
    {
        AServerApp first(env);
        ASSERT_TRUE(first.InitInstance({}));
        MainFrame* frame = first.Frame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 60000));
        // The window manager has framed it: its contents sit below a title bar.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->geometry().top() > frame->frameGeometry().top(); }, 60000));
        frame->resize(size);
        frame->move(place);
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->pos() == place && frame->size() == size; }, 60000));
        frame->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized() && frame->width() > size.width(); }, 60000));
        first.ExitInstance();
        delete frame;
    }
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        AServerApp app(env);
        ASSERT_TRUE(app.InitInstance({}));
        MainFrame* frame = app.Frame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 60000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized() && frame->width() > size.width(); }, 60000));
        if (start == 1) {
            // Back to normal, where it was before; then maximised again.
            frame->showNormal();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isMaximized() && frame->width() < 1000; }, 60000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return frame->pos() == place && frame->size() == size; }, 60000))
                << frame->pos().x() << "," << frame->pos().y() << " " << frame->width() << "x" << frame->height();
            frame->showMaximized();
            ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized() && frame->width() > size.width(); }, 60000));
        }
        app.ExitInstance();
        delete frame;
        // What the next start takes: the place before the maximising.
        EXPECT_EQ(GetPrivateProfileInt("Application", "Show", 0, home.Ini().c_str()), 3u);
        EXPECT_EQ(GetPrivateProfileInt("Application", "WindowPositionULX", 0, home.Ini().c_str()), 60u);
        EXPECT_EQ(GetPrivateProfileInt("Application", "WindowPositionULY", 0, home.Ini().c_str()), 50u);
        EXPECT_EQ(GetPrivateProfileInt("Application", "WindowPositionLRX", 0, home.Ini().c_str()), 960u);
        EXPECT_EQ(GetPrivateProfileInt("Application", "WindowPositionLRY", 0, home.Ini().c_str()), 690u);
    }
}

}  // namespace
