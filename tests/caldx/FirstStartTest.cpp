// A new user's first start: with an empty home folder the program puts the
// files the user's folder must hold there (the shipped standard motor files
// and drive-initialise program), and a project of each family is made through
// File > New without a single message box. A later start keeps what the user
// changed and puts back only what is missing.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "caldx/UserFolder.h"
#include "tests/caldx/NewDialog.h"
#include "platform/folders.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/msgbox.h"

#include <QMdiArea>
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
        App();
    }
    void TearDown() override {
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
