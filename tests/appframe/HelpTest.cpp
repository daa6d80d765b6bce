// Help routing of the main frame: help files by document, F1, the index and
// the Shift+F1 context help mode.
#include "FrameFixture.h"
#include "appframe/QdMessages.h"
#include "appframe/QdMultiDocTemplate.h"
#include "platform/gui/CWinApp.h"
#include "trace/Utils.h"

#include <cstdio>
#include <fstream>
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

class HelpTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        Frame();
    }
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
    Frame().SetCurrentDocument(nullptr);
    SetHelpFilePath("/elsewhere/Other.chm");
    EXPECT_EQ(SendMessage(Frame().Handle(), QdMsg::FIND_HELP(), 77, 0), 1);
    EXPECT_EQ(GetHelpFile(), ExeFolder() + "Caldx.chm");
}

TEST_F(HelpTest, CommandHelpWithoutAnIdDoesNothing) {
    EXPECT_EQ(SendMessage(Frame().Handle(), WM_COMMANDHELP, 0, 0), 1);
    EXPECT_TRUE(m_hooks->help.empty());
}

TEST_F(HelpTest, CommandHelpAsksTheActiveDocumentsView) {
    auto* doc = NewDoc();
    ASSERT_TRUE(doc);
    auto* view = dynamic_cast<TestView*>(doc->GetFirstView());
    EXPECT_EQ(Frame().OnCommandHelp(0x20834, 0), 1);
    ASSERT_EQ(view->m_messages.size(), 1u);
    EXPECT_EQ(view->m_messages[0].msg, QdMsg::FIND_HELP());
    EXPECT_EQ(view->m_messages[0].w, 0x20834u);
    ASSERT_EQ(m_hooks->help.size(), 1u);
    EXPECT_EQ(m_hooks->help[0].command, HH_HELP_CONTEXT);
    EXPECT_EQ(m_hooks->help[0].data, 0x20834u);
}

TEST_F(HelpTest, HelpIndexOpensTheDocumentsOrTheProgramsFile) {
    Frame().OnHelpIndex();
    ASSERT_EQ(m_hooks->help.size(), 1u);
    EXPECT_EQ(m_hooks->help[0].path, ExeFolder() + "Caldx.chm");
    EXPECT_EQ(m_hooks->help[0].command, HH_DISPLAY_TOPIC);

    auto* doc = NewDoc();
    Frame().SetCurrentDocument(doc);
    EXPECT_TRUE(Frame().IsCurrentDocument(doc));
    Frame().OnHelpIndex();
    ASSERT_EQ(m_hooks->help.size(), 2u);
    EXPECT_EQ(m_hooks->help[1].path, ExeFolder() + "Kor3.chm");
}

// F1 opens the help file's start page, then the topic; a help file that is
// not installed is asked for once, so that it is reported once.
TEST_F(HelpTest, F1OpensTheStartPageThenTheTopic) {
    const std::string installed = ExeFolder() + "HelpTestInstalled.chm";
    std::ofstream(installed) << "help";
    Frame().HtmlHelpF1("HelpTestInstalled.chm", 0x20834);
    std::remove(installed.c_str());
    ASSERT_EQ(m_hooks->help.size(), 2u);
    EXPECT_EQ(m_hooks->help[0].command, HH_DISPLAY_TOPIC);
    EXPECT_EQ(m_hooks->help[1].path, installed);
    EXPECT_EQ(m_hooks->help[1].command, HH_HELP_CONTEXT);
    EXPECT_EQ(m_hooks->help[1].data, 0x20834u);

    m_hooks->help.clear();
    Frame().HtmlHelpF1("Kor3.chm", 0x20834);
    ASSERT_EQ(m_hooks->help.size(), 1u);
    EXPECT_EQ(m_hooks->help[0].path, ExeFolder() + "Kor3.chm");
    EXPECT_EQ(m_hooks->help[0].command, HH_HELP_CONTEXT);
}

// Clicks a widget in help mode.
void Pick(QWidget* w) {
    const QPointF local(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The clicked control's own window names the help file: a control of a
// document's view takes the document's file, one outside every view the
// program's (the frame's default).
TEST_F(HelpTest, ContextHelpShowsTheClickedControlsTopicInItsWindowsHelpFile) {
    auto* doc = NewDoc();
    ASSERT_TRUE(doc);
    auto* label = new QLabel(QStringLiteral("Speed"), doc->GetFirstView());
    label->setProperty("helpId", 0x20834u);
    label->show();

    Frame().SetCurrentDocument(nullptr);
    Frame().OnMyContextHelp();
    EXPECT_TRUE(Frame().IsHelpMode());
    Pick(label);
    EXPECT_FALSE(Frame().IsHelpMode());
    EXPECT_TRUE(m_hooks->help.empty());  // no document: nothing opens

    Frame().SetCurrentDocument(doc);
    Frame().OnMyContextHelp();
    Pick(label);
    EXPECT_FALSE(Frame().IsHelpMode());
    // No help file here: the topic's request alone, which reports it once.
    ASSERT_EQ(m_hooks->help.size(), 1u);
    EXPECT_EQ(m_hooks->help[0].path, ExeFolder() + "Kor3.chm>Second");
    EXPECT_EQ(m_hooks->help[0].command, HH_HELP_CONTEXT);
    EXPECT_EQ(m_hooks->help[0].data, 0x20834u);

    auto* outside = new QLabel(QStringLiteral("Status"), &Frame());
    outside->setProperty("helpId", 0x20835u);
    outside->show();
    Frame().OnMyContextHelp();
    Pick(outside);
    ASSERT_EQ(m_hooks->help.size(), 2u);
    EXPECT_EQ(m_hooks->help[1].path, ExeFolder() + "Caldx.chm>Second");
    EXPECT_EQ(m_hooks->help[1].data, 0x20835u);
}

}  // namespace
