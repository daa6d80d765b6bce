// The program's menu and commands offscreen: the menu of the frame without
// documents, where each help command leads, the flash rule of Upload All
// and Program Flash, and the commands that do nothing.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMessages.h"
#include "appframe/RecordingHooks.h"
#include "caldx/AServerApp.h"
#include "platform/gui/msgbox.h"
#include "trace/Utils.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QToolBar>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace aft;

namespace {

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        AServerApp::Environment env;
        env.instanceName = "CaldxCommandsTest-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        env.frameHooks = [log = log] { return std::make_unique<RecordingHooks>(log); };
        app = std::make_unique<AServerApp>(env);
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->Frame();
        log->help.clear();
    }
    void TearDown() override {
        if (app) app->ExitInstance();
        delete frame;
        app.reset();
    }
    // The texts of a menu's entries ("-" for a separator, "<text> >" for a pop-up).
    static std::vector<std::string> Entries(QMenu* menu) {
        std::vector<std::string> out;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) out.push_back("-");
            else out.push_back(a->text().toStdString() + (a->menu() ? " >" : ""));
        }
        return out;
    }
    QMenu* Popup(const char* title) {
        for (QAction* a : frame->menuBar()->actions())
            if (a->text() == QString::fromLatin1(title)) return a->menu();
        return nullptr;
    }

    TempHome home;
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    std::shared_ptr<HookLog> log = std::make_shared<HookLog>();
    std::unique_ptr<AServerApp> app;
    MainFrame* frame = nullptr;
};

TEST_F(CommandsTest, TheFrameWithoutDocumentsHasTheProgramsMenu) {
    std::vector<std::string> bar;
    for (QAction* a : frame->menuBar()->actions()) bar.push_back(a->text().toStdString());
    EXPECT_EQ(bar, (std::vector<std::string>{"&File", "&Device", "&Options", "&Tools", "&View", "&Help"}));
    EXPECT_EQ(Entries(Popup("&File")), (std::vector<std::string>{"&New", "&Open...", "-", "P&rint Setup...", "-",
                                                                  "R&ecent File", "-", "E&xit"}));
    EXPECT_EQ(Popup("&File")->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(Entries(Popup("&Device")), (std::vector<std::string>{"&Upload All...", "-", "Secure Down&load"}));
    EXPECT_EQ(Entries(Popup("&Options")), (std::vector<std::string>{"&Preferences... >", "Co&mmunications..."}));
    EXPECT_EQ(Entries(Popup("&Help")),
              (std::vector<std::string>{"&Using Help", "-", "Kor-&3 / Kor-4 Help", "Kor-3&E / Kor-4E Help",
                                        "Xol-&Vireo Help", "Vyx-P &Help", "Vyx-B / Wy&b Help",
                                        "Vyx-I / Vyx-IDN / Wy&i / WyiDn Help", "Kor-&2 Help", "O&vm Help",
                                        "&Caldris Help", "-", "View &Manuals...", "&About Caldris..."}));
}

TEST_F(CommandsTest, HelpCommandsOpenTheirFilesOfTheProgramFolder) {
    const std::string folder = app->ProgramFolder();
    struct Case {
        UINT command;
        const char* file;
        UINT how;
    } cases[] = {
        {15611, "Caldx.chm", HH_DISPLAY_TOPIC},         {15604, "cvxp_kor3.chm", HH_DISPLAY_TOPIC},
        {15618, "cvxp_vyxelindex.chm", HH_DISPLAY_TOPIC}, {15603, "cvxkor_wyi.chm", HH_DISPLAY_TOPIC},
        {57668, "nthelp.chm", HH_DISPLAY_TOPIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        log->help.clear();
        frame->SendCommand(c.command);
        ASSERT_FALSE(log->help.empty());
        EXPECT_EQ(log->help.back().path, folder + c.file);
        EXPECT_EQ(log->help.back().command, c.how);
    }
    // F1 on the frame: the topic of the frame's resource in the program's help.
    log->help.clear();
    frame->SendCommand(57670);
    ASSERT_FALSE(log->help.empty());
    EXPECT_EQ(log->help.back().command, HH_HELP_CONTEXT);
    EXPECT_EQ(log->help.back().data, 0x20000u + 2800u);
    EXPECT_NE(log->help.back().path.find("Caldx.chm"), std::string::npos);
    // The contents set the program's own help file, whatever a document set.
    app->WinHelp(0, 3);
    EXPECT_EQ(GetHelpFile().substr(GetHelpFile().rfind('/') + 1), "Caldx.chm");
}

TEST_F(CommandsTest, UploadAllAndProgramFlashFollowTheFramesFlashFlag) {
    EXPECT_TRUE(app->OnUpdateFlashCommands());
    EXPECT_TRUE(frame->IsCommandEnabled(14019));
    frame->SetFlashEnabled();
    EXPECT_FALSE(app->OnUpdateFlashCommands());
    EXPECT_FALSE(frame->IsCommandEnabled(14019));
    // The ignored commands are enabled and do nothing.
    for (UINT id : {14016u, 15605u}) {
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
        frame->SendCommand(id);
    }
    EXPECT_TRUE(log->help.empty());
    EXPECT_TRUE(boxes.Shown().empty());
}

// Print Setup: the framework's print dialog under its own title; the
// session's printer takes what was accepted and keeps it on a cancel.
TEST_F(CommandsTest, PrintSetupKeepsTheAcceptedPrinterForTheSession) {
    EXPECT_TRUE(frame->IsCommandEnabled(57606));
    EXPECT_EQ(app->Printer(), nullptr);
    const QString file = QString::fromStdString(home.File("setup.pdf"));
    struct Case {
        const char* what;
        bool accept;
        QString expected;  // the output file of the session's printer after it
    };
    const Case cases[] = {{"cancelled", false, QString()}, {"accepted", true, file}, {"cancelled again", false, file}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            seen = true;
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Print Setup"));
            if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
                QDir().mkpath(dir);
                EXPECT_TRUE(dlg->grab().save(QString("%1/print_setup.png").arg(dir)));
            }
            // The print-to-file entry's file name, as a user types it.
            auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(name, nullptr);
            name->setText(c.accept ? file : file + ".not-taken.pdf");
            if (c.accept) dlg->accept();
            else dlg->reject();
        });
        frame->SendCommand(57606);
        EXPECT_TRUE(seen);
        ASSERT_NE(app->Printer(), nullptr);
        EXPECT_EQ(app->Printer()->outputFileName(), c.expected);
    }
}

// A command chosen from a menu or a toolbar button can change the project's
// kind (an upload does): while it runs, the widget it was chosen from is
// still inside its own handler, so the menu bar and the toolbar stay as
// they are until the command has returned, then show the new kind's.
TEST_F(CommandsTest, AMenuAndToolbarChangedByACommandWaitUntilItHasReturned) {
    constexpr UINT kChanging = 0xE7F0;
    ASSERT_EQ(frame->GetMenuId(), 2800u);
    const std::vector<UINT> ownButtons = frame->GetToolbarCommands();
    QPointer<QMenu> file(Popup("&File"));
    QPointer<QAction> button(frame->ToolBar()->actions().value(0));
    ASSERT_TRUE(file && button);
    bool ran = false;
    frame->SetCommandHandler(kChanging, [&] {
        ran = true;
        // The kind's change is posted, and an event loop runs in the
        // command (a device's answer is awaited), as in an upload.
        ::PostMessage(frame->Handle(), QdMsg::CHANGE_TOOLBAR(), 3290, 0);
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(file) << "the menu was freed while its command ran";
        EXPECT_TRUE(button) << "the button was freed while its command ran";
        EXPECT_EQ(frame->GetMenuId(), 2800u);
        EXPECT_EQ(frame->GetToolbarCommands(), ownButtons);
    });
    frame->SendCommand(kChanging);
    ASSERT_TRUE(ran);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(frame->GetMenuId(), 3290u);
    EXPECT_NE(frame->GetToolbarCommands(), ownButtons);
    // Back to the program's own once no project is left, again after the command.
    frame->SetCommandHandler(kChanging, [&] { ::PostMessage(frame->Handle(), QdMsg::RESTORE_TOOLBAR(), 0, 0); QApplication::processEvents(); });
    frame->SendCommand(kChanging);
    EXPECT_EQ(frame->GetMenuId(), 3290u);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(frame->GetMenuId(), 2800u);
    EXPECT_EQ(frame->GetToolbarCommands(), ownButtons);
}

}  // namespace
