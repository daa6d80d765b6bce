// A new user's first start: with an empty home folder the program puts the
// files the user's folder must hold there (the shipped standard motor files
// and drive-initialise program), and a project of each family is made through
// File > New without a single message box. A later start keeps what the user
// changed and puts back only what is missing.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "caldx/UserFolder.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "trace/DialogFolder.h"
#include "platform/folders.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/msgbox.h"

#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace aft;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An empty home folder of its own for this process (nothing made in it yet).
class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/caldx_first_start_XXXXXX";
        m_home = mkdtemp(tmpl);
        if (const char* old = std::getenv("HOME")) m_oldHome = old;
        setenv("HOME", m_home.c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        // Each start here is a new run of the program.
        ForgetFileDialogChoice();
        App();
    }
    void TearDown() override {
        ForgetFileDialogChoice();
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
        setenv("HOME", m_oldHome.c_str(), 1);
    }
    std::string UserFolder() const { return m_home + "/Documents/Coldmere/Caldris Pro/"; }
    AServerApp::Environment Env() const {
        AServerApp::Environment env;
        env.instanceName = "CaldxFirstStart-" + std::to_string(getpid());
        return env;
    }
    std::string m_home, m_oldHome;
};

std::string Shown(const plat::ScopedMessageBoxAnswer& boxes) {
    std::string all;
    for (const plat::MessageBoxRequest& r : boxes.Shown()) all += "[" + r.caption + "] " + r.text + "\n";
    return all;
}

TEST_F(FirstStart, AnEmptyHomeGetsTheShippedFilesAndEveryFamilyMakesAProjectWithoutABox) {
    ASSERT_FALSE(std::filesystem::exists(UserFolder()));
    // One kind of each family whose documents the program makes; the three
    // option-module kinds each read the drive-initialise program; the Vyx-B
    // kind reads the shipped standard motor files, which list no motors.
    const char* const kinds[] = {"Kor-3 Setup", "Kor-4 Setup", "Vyx-P Setup", "Vyx-B Setup", "Ostrel Rk Setup",
                                 "Pellor XB Setup", "Pellor XZ Setup"};
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    {
        AServerApp app(Env());
        ASSERT_TRUE(app.InitInstance({}));
        for (const std::string& name : caldx::UserFolderFiles()) {
            SCOPED_TRACE(name);
            const std::string copy = UserFolder() + name;
            ASSERT_TRUE(std::filesystem::exists(copy));
            EXPECT_EQ(ReadAll(copy), ReadAll(plat::ProgramFolder() + name));
            struct stat st {};
            ASSERT_EQ(::stat(copy.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        for (const char* kind : kinds) {
            SCOPED_TRACE(kind);
            size_t before = 0;
            for (const auto& t : app.GetTemplates()) before += t->GetDocuments().size();
            ChooseInNewDialog(QString::fromLatin1(kind));
            app.Frame()->SendCommand(0xE100);  // File > New
            size_t after = 0;
            for (const auto& t : app.GetTemplates()) after += t->GetDocuments().size();
            EXPECT_EQ(after, before + 1);
            EXPECT_TRUE(boxes.Shown().empty()) << Shown(boxes);
        }
        EXPECT_TRUE(boxes.Shown().empty()) << Shown(boxes);
        app.CloseAllDocuments(TRUE);
        app.ExitInstance();
        delete app.Frame();
    }

    // The user's own motor file stays; a removed file comes back.
    const std::string mine = "[Definition]\r\nrevision=0x4132\r\nserial=7\r\nnameCount=0\r\n";
    std::ofstream(UserFolder() + "stdmotor.ddf", std::ios::binary | std::ios::trunc) << mine;
    std::filesystem::remove(UserFolder() + "RkInitialize.ini");
    {
        AServerApp app(Env());
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(ReadAll(UserFolder() + "stdmotor.ddf"), mine);
        EXPECT_EQ(ReadAll(UserFolder() + "RkInitialize.ini"), ReadAll(plat::ProgramFolder() + "RkInitialize.ini"));
        app.ExitInstance();
        delete app.Frame();
    }
    EXPECT_TRUE(boxes.Shown().empty()) << Shown(boxes);
}

// The next file dialog, answered as a user answers it: the folder it shows is
// noted, then the name is typed into its name field (pasted whole when it
// holds a folder: typed a character at a time, each "/" would take the
// dialog into that folder) and its Open or Save button pressed; with no name,
// the dialog is cancelled.
class FileDialogHand {
public:
    explicit FileDialogHand(std::string name) : m_name(std::move(name)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start();
    }
    std::string shown, title;

private:
    void Answer() {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        m_timer.stop();
        shown = dlg->directory().absolutePath().toStdString();
        title = dlg->windowTitle().toStdString();
        if (m_name.empty()) return dlg->reject();
        auto* field = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(field, nullptr);
        if (!field) return dlg->reject();
        field->setFocus();
        if (m_name.find('/') == std::string::npos) {
            QTest::keyClicks(field, QString::fromStdString(m_name));
        } else {
            QGuiApplication::clipboard()->setText(QString::fromStdString(m_name));
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        }
        if (QCompleter* completer = field->completer(); completer && completer->popup()->isVisible())
            QTest::keyClick(completer->popup(), Qt::Key_Escape);
        auto* buttons = dlg->findChild<QDialogButtonBox*>();
        QPushButton* go = nullptr;
        if (buttons) go = buttons->button(dlg->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                          : QDialogButtonBox::Open);
        EXPECT_TRUE(go && go->isEnabled()) << title << " offers no button for " << m_name;
        if (!go || !go->isEnabled()) return dlg->reject();
        QTest::mouseClick(go, Qt::LeftButton);
    }
    std::string m_name;
    QTimer m_timer;
};

size_t Documents(const AServerApp& app) {
    size_t n = 0;
    for (const auto& t : app.GetTemplates()) n += t->GetDocuments().size();
    return n;
}

// File > Open of a new user starts in the user's folder, where the program
// keeps its files, not in the folder the program happened to be started
// from; after a project was saved elsewhere the dialogs go on there, also
// at the next start (the newest recent file's folder), so a name typed
// alone opens the project.
TEST_F(FirstStart, FileDialogsStartInTheUsersFolderAndThenWhereTheUserWas) {
    const std::string elsewhere = m_home + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::string started = std::filesystem::current_path().string();
    ASSERT_NE(started + "/", UserFolder());
    const std::string userFolder = UserFolder().substr(0, UserFolder().size() - 1);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    {
        AServerApp app(Env());
        ASSERT_TRUE(app.InitInstance({}));
        MainFrame* frame = app.Frame();
        {
            FileDialogHand hand("");
            ASSERT_TRUE(menus::Choose(frame, "&File", "&Open..."));
            EXPECT_EQ(hand.title, "Open");
            EXPECT_EQ(hand.shown, userFolder);
        }
        // A new Kor-3 project saved in another folder, then closed.
        ChooseInNewDialog(QStringLiteral("Kor-3 Setup"));
        frame->SendCommand(0xE100);  // File > New
        ASSERT_EQ(Documents(app), 1u) << Shown(boxes);
        ASSERT_TRUE(ProcessUntil([&] { return menus::Enabled(frame, "&File", "Save &As..."); }));
        {
            FileDialogHand hand(elsewhere + "/axis.kor3");
            ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
            EXPECT_EQ(hand.shown, userFolder);
        }
        ASSERT_TRUE(std::filesystem::exists(elsewhere + "/axis.kor3")) << Shown(boxes);
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
        ASSERT_TRUE(ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return Documents(app) == 0;
        })) << Shown(boxes);
        {
            FileDialogHand hand("axis.kor3");
            ASSERT_TRUE(menus::Choose(frame, "&File", "&Open..."));
            EXPECT_EQ(hand.shown, elsewhere);
        }
        EXPECT_EQ(Documents(app), 1u) << Shown(boxes);
        app.CloseAllDocuments(TRUE);
        app.ExitInstance();
        delete app.Frame();
    }
    ForgetFileDialogChoice();
    {
        AServerApp app(Env());
        ASSERT_TRUE(app.InitInstance({}));
        {
            FileDialogHand hand("axis.kor3");
            ASSERT_TRUE(menus::Choose(app.Frame(), "&File", "&Open..."));
            EXPECT_EQ(hand.shown, elsewhere);
        }
        EXPECT_EQ(Documents(app), 1u) << Shown(boxes);
        app.CloseAllDocuments(TRUE);
        // That folder removed: the dialog starts in the user's folder again.
        std::filesystem::remove_all(elsewhere);
        {
            FileDialogHand hand("");
            ASSERT_TRUE(ProcessUntil([&] { return menus::Enabled(app.Frame(), "&File", "&Open..."); }));
            ASSERT_TRUE(menus::Choose(app.Frame(), "&File", "&Open..."));
            EXPECT_EQ(hand.shown, userFolder);
        }
        app.ExitInstance();
        delete app.Frame();
    }
    EXPECT_TRUE(boxes.Shown().empty()) << Shown(boxes);
}

TEST_F(FirstStart, AFileOrLinkAlreadyInTheUsersFolderIsNeverReplaced) {
    const std::string folder = m_home + "/mine/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "stdmotor.ddf") << "user's own";
    std::filesystem::create_symlink("/nonexistent/elsewhere", folder + "rkstdmotor.ddf");
    const std::vector<std::string> copied = caldx::FillUserFolder(plat::ProgramFolder(), folder);
    EXPECT_EQ(copied, (std::vector<std::string>{"vyxstdmotor.ddf", "RkInitialize.ini"}));
    EXPECT_EQ(ReadAll(folder + "stdmotor.ddf"), "user's own");
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "rkstdmotor.ddf"));
    EXPECT_FALSE(std::filesystem::exists("/nonexistent/elsewhere"));
    // Nothing beside the program: nothing is made.
    EXPECT_TRUE(caldx::FillUserFolder(m_home + "/nothing/", m_home + "/mine2/").empty());
}

// A new project's window lies in the main window's work area with its status
// panes in view, at the main window's usual size and at a small one.
TEST_F(FirstStart, AProjectWindowFitsTheWorkAreaWithItsStatusPanes) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp app(Env());
    ASSERT_TRUE(app.InitInstance({}));
    QMdiArea* mdi = app.Frame()->findChild<QMdiArea*>();
    ASSERT_NE(mdi, nullptr);
    const struct Size {
        int width, height;
        const char* shot;
    } sizes[] = {{1100, 720, "project_window_default"}, {640, 420, "project_window_small"}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.shot);
        app.Frame()->showNormal();
        app.Frame()->resize(size.width, size.height);
        ASSERT_TRUE(ProcessUntil([&] { return app.Frame()->size() == QSize(size.width, size.height); }));
        ChooseInNewDialog(QStringLiteral("Kor-3 Setup"));
        app.Frame()->SendCommand(0xE100);  // File > New
        QMdiSubWindow* window = mdi->activeSubWindow();
        ASSERT_NE(window, nullptr);
        const QRect area = mdi->viewport()->rect();
        EXPECT_TRUE(area.contains(window->geometry())) << window->geometry().width() << "x"
                                                       << window->geometry().height() << " in " << area.width() << "x"
                                                       << area.height();
        QStatusBar* panes = window->findChild<QStatusBar*>();
        ASSERT_NE(panes, nullptr);
        EXPECT_TRUE(panes->isVisible());
        const QRect shown(panes->mapTo(mdi->viewport(), QPoint(0, 0)), panes->size());
        EXPECT_TRUE(area.contains(shown));
        EXPECT_GT(panes->height(), 0);
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(app.Frame()->grab().save(QString("%1/%2.png").arg(dir, size.shot)));
        }
        EXPECT_TRUE(boxes.Shown().empty()) << Shown(boxes);
        app.CloseAllDocuments(TRUE);
    }
    app.ExitInstance();
    delete app.Frame();
}

}  // namespace
