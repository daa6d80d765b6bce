// Help routing of the main frame: help files by document, F1, the index and
// the Shift+F1 context help mode.
#include "AppframeTest.h"
#include "RecordingHooks.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMessages.h"
#include "appframe/QdMultiDocTemplate.h"
#include "platform/gui/CWinApp.h"
#include "trace/Utils.h"

#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace aft;

namespace {

std::string ExeFolder() {
    std::string exe;
    GetExePath(exe);
    return exe;
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        m_app = std::make_unique<CWinApp>();
        m_app->AddDocTemplate(std::make_unique<QdMultiDocTemplate>(3290, RUNTIME_CLASS(TestDoc), nullptr,
                                                                   RUNTIME_CLASS(TestView), nullptr, "\nKor3Axis\n"));
        m_frame = std::make_unique<MainFrame>(std::make_unique<RecordingHooks>(m_log));
        ASSERT_TRUE(m_frame->LoadFrame());
    }
    void TearDown() override {
        m_frame.reset();
        m_app.reset();
    }
    TempHome m_home;
    std::shared_ptr<HookLog> m_log = std::make_shared<HookLog>();
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<MainFrame> m_frame;
};

TEST(StripHelpFile, KeepsThePartAfterTheLastSeparator) {
    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"C:\\Program Files\\Caldris\\Kor3.chm", "Kor3.chm"},
        {"C:Kor3.chm", "Kor3.chm"},
        {"/opt/caldris/bin/Kor3.chm", "Kor3.chm"},
        {"Kor3.chm", "Kor3.chm"},
    };
    for (const Case& c : cases) EXPECT_EQ(MainFrame::StripHelpFile(c.path), c.want) << c.path;
}

TEST_F(HelpTest, FindHelpPutsBackTheProgramsHelpFile) {
    m_frame->SetCurrentDocument(nullptr);
    SetHelpFilePath("/elsewhere/Other.chm");
    EXPECT_EQ(SendMessage(m_frame->Handle(), QdMsg::FIND_HELP(), 77, 0), 1);
    EXPECT_EQ(GetHelpFile(), ExeFolder() + "Caldx.chm");
}

TEST_F(HelpTest, CommandHelpWithoutAnIdDoesNothing) {
    EXPECT_EQ(SendMessage(m_frame->Handle(), WM_COMMANDHELP, 0, 0), 1);
    EXPECT_TRUE(m_log->help.empty());
}

TEST_F(HelpTest, CommandHelpAsksTheActiveDocumentsView) {
    auto* doc = dynamic_cast<TestDoc*>(m_app->GetTemplates().front()->OpenDocumentFile(nullptr));
    ASSERT_TRUE(doc);
    auto* view = dynamic_cast<TestView*>(doc->GetFirstView());
    EXPECT_EQ(m_frame->OnCommandHelp(0x20834, 0), 1);
    ASSERT_EQ(view->m_messages.size(), 1u);
    EXPECT_EQ(view->m_messages[0].msg, QdMsg::FIND_HELP());
    EXPECT_EQ(view->m_messages[0].w, 0x20834u);
    ASSERT_EQ(m_log->help.size(), 1u);
    EXPECT_EQ(m_log->help[0].command, HH_HELP_CONTEXT);
    EXPECT_EQ(m_log->help[0].data, 0x20834u);
}

TEST_F(HelpTest, HelpIndexOpensTheDocumentsOrTheProgramsFile) {
    m_frame->OnHelpIndex();
    ASSERT_EQ(m_log->help.size(), 1u);
    EXPECT_EQ(m_log->help[0].path, ExeFolder() + "Caldx.chm");
    EXPECT_EQ(m_log->help[0].command, HH_DISPLAY_TOPIC);

    auto* doc = dynamic_cast<TestDoc*>(m_app->GetTemplates().front()->OpenDocumentFile(nullptr));
    m_frame->SetCurrentDocument(doc);
    EXPECT_TRUE(m_frame->IsCurrentDocument(doc));
    m_frame->OnHelpIndex();
    ASSERT_EQ(m_log->help.size(), 2u);
    EXPECT_EQ(m_log->help[1].path, ExeFolder() + "Kor3.chm");
}

TEST_F(HelpTest, F1OpensTheStartPageThenTheTopic) {
    m_frame->HtmlHelpF1("Kor3.chm", 0x20834);
    ASSERT_EQ(m_log->help.size(), 2u);
    EXPECT_EQ(m_log->help[0].command, HH_DISPLAY_TOPIC);
    EXPECT_EQ(m_log->help[1].path, ExeFolder() + "Kor3.chm");
    EXPECT_EQ(m_log->help[1].command, HH_HELP_CONTEXT);
    EXPECT_EQ(m_log->help[1].data, 0x20834u);
}

// Clicks a widget in help mode.
void Pick(QWidget* w) {
    const QPointF local(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST_F(HelpTest, ContextHelpShowsTheClickedControlsTopicOfTheCurrentDocument) {
    auto* label = new QLabel(QStringLiteral("Speed"), m_frame.get());
    label->setProperty("helpId", 0x20834u);
    label->show();

    m_frame->SetCurrentDocument(nullptr);
    m_frame->OnMyContextHelp();
    EXPECT_TRUE(m_frame->IsHelpMode());
    Pick(label);
    EXPECT_FALSE(m_frame->IsHelpMode());
    EXPECT_TRUE(m_log->help.empty());  // no document: nothing opens

    auto* doc = dynamic_cast<TestDoc*>(m_app->GetTemplates().front()->OpenDocumentFile(nullptr));
    m_frame->SetCurrentDocument(doc);
    m_frame->OnMyContextHelp();
    Pick(label);
    EXPECT_FALSE(m_frame->IsHelpMode());
    ASSERT_EQ(m_log->help.size(), 2u);
    EXPECT_EQ(m_log->help[1].path, ExeFolder() + "Kor3.chm>Second");
    EXPECT_EQ(m_log->help[1].command, HH_HELP_CONTEXT);
    EXPECT_EQ(m_log->help[1].data, 0x20834u);
}

}  // namespace
