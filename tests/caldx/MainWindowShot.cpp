// The program's main window on a real X server (a private Xvfb display):
// it comes up with its title, menu, tool bar and status bar inside the
// screen, and a screenshot of the whole screen is kept; a project keeps its
// window active, with its menus and tool bar, while another program has the
// keyboard.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/diag/AutoTuneDlg.h"
#include "tests/caldx/NewDialog.h"
#include "viewkit/CSoftView.h"
#include "zentar/ZentarView.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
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

// Another program's window on the private display for as long as it lives
// (or until End): the window manager gives it the keyboard when it maps it,
// and back to the program's last window once it goes.
class OtherProgram {
public:
    OtherProgram() {
        m_pid = fork();
        if (m_pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            execlp("xmessage", "xmessage", "-geometry", "+1000+880", "another program", (char*)nullptr);
            _exit(127);
        }
    }
    ~OtherProgram() { End(); }
    void End() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

private:
    pid_t m_pid = -1;
};

// What the main window showed while the program was in the background.
struct Away {
    bool reached = false;  // the program lost the keyboard
    bool back = false;     // and had it back in `home`
    QMdiSubWindow* active = nullptr;
    UINT menu = 0;
    std::vector<std::string> toolbar;
};

std::vector<std::string> ToolbarTips(MainFrame* frame) {
    std::vector<std::string> tips;
    for (QAction* a : frame->ToolBar()->actions()) tips.push_back(a->toolTip().toStdString());
    return tips;
}

// Once `home` is the active window, another program takes the keyboard;
// once the program is in the background (and what was posted on the way
// there has been handled), what the main window shows is noted in `away`
// and the other program ends; once `home` is active again, `done` runs.
// Everything waits on the toolkit's signals; `context` ends the watching.
void GoAwayAndBack(QObject* context, QWidget* home, MainFrame* frame, Away& away, std::function<void()> done) {
    auto other = std::make_shared<std::unique_ptr<OtherProgram>>();
    auto step = [=, &away] {
        const bool homeActive = QApplication::activeWindow() == home &&
                                QGuiApplication::applicationState() == Qt::ApplicationActive;
        if (!*other && !away.reached && homeActive) {
            *other = std::make_unique<OtherProgram>();
        } else if (*other && !away.reached && QGuiApplication::applicationState() == Qt::ApplicationInactive) {
            away.reached = true;
            // After the events the program's going to the background posted.
            QTimer::singleShot(0, context, [=, &away] {
                away.active = frame->MdiArea()->activeSubWindow();
                away.menu = frame->GetMenuId();
                away.toolbar = ToolbarTips(frame);
                (*other)->End();
            });
        } else if (away.reached && !away.back && homeActive) {
            away.back = true;
            QTimer::singleShot(0, context, done);
        }
    };
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, context, step);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, context, step);
    QTimer::singleShot(0, context, step);
}

// Under a window manager, with a project open: while another program has
// the keyboard the project's window stays the active one, and the main
// window keeps the project's menus and tool bar; so it is once the program
// has the keyboard back, also when a dialog from the project's page was in
// front (the dialog then closes).
TEST(MainWindowOnX, AProjectKeepsItsMenusAndToolBarWhileAnotherProgramHasTheKeyboard) {
    ASSERT_FALSE(Display().empty()) << "Xvfb did not start";
    WindowManager wm;
    ASSERT_TRUE(wm.Ready()) << "the window manager did not start";
    TempHome home;
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp app(InstanceNamed("CaldxMainWindowAway-"));
    MainFrame* frame = Started(app);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 60000));
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);
    auto* doc = dynamic_cast<ZentarBaseDoc*>(kor3->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetMenuId() == 3290u && frame->MdiArea()->activeSubWindow(); }, 60000))
        << frame->GetMenuId();
    QMdiSubWindow* window = frame->MdiArea()->activeSubWindow();
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    // The tips once the project's commands have told the frame's tick why a
    // button is greyed (a Kor-3 project greys the toolbar's Where Am I).
    std::vector<std::string> projects;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            projects = ToolbarTips(frame);
            return std::any_of(projects.begin(), projects.end(),
                               [](const std::string& tip) { return tip.rfind("WhereAmI: ", 0) == 0; });
        },
        60000));
    ASSERT_FALSE(projects.empty());
    for (const bool dialogInFront : {false, true}) {
        SCOPED_TRACE(dialogInFront ? "a dialog from the project's page in front" : "the main window in front");
        Away away;
        if (dialogInFront) {
            // The page shown now: the view makes a new page widget for each page it shows.
            QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
            ASSERT_NE(page, nullptr);
            CDialogAutoTuneKor dialog(page);
            ASSERT_NE(dialog.Window(), nullptr);
            QObject watching;  // goes before the dialog
            dialog.SetRegistry(doc->GetRegistry());
            GoAwayAndBack(&watching, dialog.Window(), frame, away, [&] { dialog.EndDialog(IDCANCEL); });
            // Should a step never come, the dialog does not stay up for ever.
            QTimer::singleShot(60000, &watching, [&] { dialog.EndDialog(IDCANCEL); });
            dialog.DoModal();
        } else {
            QObject watching;
            bool done = false;
            GoAwayAndBack(&watching, frame, frame, away, [&] { done = true; });
            EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
        }
        ASSERT_TRUE(away.reached) << "the other program never had the keyboard";
        EXPECT_TRUE(away.back) << "the program never had the keyboard back";
        EXPECT_EQ(away.active, window);
        EXPECT_EQ(away.menu, 3290u);
        EXPECT_EQ(away.toolbar, projects);
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->isActiveWindow(); }, 60000));
        EXPECT_EQ(frame->MdiArea()->activeSubWindow(), window);
        EXPECT_EQ(frame->GetMenuId(), 3290u);
        EXPECT_EQ(ToolbarTips(frame), projects);
    }
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace
