// The common dialog bases, help-file routing and window nesting, offscreen.
#include "platform/gui/QdCommonDlg.h"
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/dlgcommon.h"
#include "platform/gui/msgbox.h"
#include "modal_clicks.h"
#include "qt_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT kTemplate = 102;
constexpr int kNumber = 1101;

UINT FindHelpMsg() { return RegisterWindowMessage("Qd_FIND_HELP"); }

// A dialog with one number from 1 to 99 and a log of what reached it.
class NumberDlg : public QdCommonDlgWithKorBaseHelp {
public:
    explicit NumberDlg(QWidget* parent = nullptr, UINT templateId = kTemplate)
        : QdCommonDlgWithKorBaseHelp(templateId, parent, "PlatformTest") {}
    void OnCancel() override {
        log.push_back("cancel");
        QdCommonDlgWithKorBaseHelp::OnCancel();
    }
    LRESULT FindHelp(WPARAM, LPARAM) override {
        log.push_back("find help");
        return answersFindHelp;
    }

    int64_t number = 5;
    LRESULT answersFindHelp = 1;
    std::vector<std::string> log;

protected:
    void DoDataExchange(CDataExchange* dx) override { plat::DDX_Integer(dx, kNumber, number, 1, 99); }
};

QLineEdit* Edit(QWidget* dlg) { return qobject_cast<QLineEdit*>(plat::FindControl(dlg, kNumber)); }

TEST(QdCommonDlg, ShowsTheMembersAndTakesThemBackOnlyWhenValid) {
    TestApp();
    plat::ScopedMessageBoxAnswer boxes;
    NumberDlg dlg;
    ASSERT_NE(dlg.Window(), nullptr);
    WhenShown([](QWidget* w) {
        EXPECT_EQ(Edit(w)->text(), "5");
        for (const char* bad : {"0", "100", "x"}) {
            Edit(w)->setText(bad);
            Click(w, IDOK);
            EXPECT_TRUE(w->isVisible()) << bad;
        }
        Edit(w)->setText("42");
        Click(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.number, 42);
    EXPECT_EQ(boxes.Shown().size(), 3u);
}

// Every way out but OK goes through OnCancel and keeps the members.
TEST(QdCommonDlg, CancelButtonEscapeAndCloseBoxAllCancel) {
    TestApp();
    const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> ways = {
        {"button", [](QWidget* w) { Click(w, IDCANCEL); }},
        {"escape",
         [](QWidget* w) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(w, &esc);
         }},
        {"close box", [](QWidget* w) { w->close(); }},
    };
    for (const auto& [name, leave] : ways) {
        NumberDlg dlg;
        WhenShown([&leave = leave](QWidget* w) {
            Edit(w)->setText("7");
            leave(w);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << name;
        EXPECT_EQ(dlg.number, 5) << name;
        EXPECT_EQ(dlg.log, std::vector<std::string>{"cancel"}) << name;
    }
}

TEST(QdCommonDlg, MissingTemplateGivesNoWindowAndNoModalRun) {
    TestApp();
    NumberDlg dlg(nullptr, 4321);
    EXPECT_EQ(dlg.Window(), nullptr);
    EXPECT_EQ(dlg.DoModal(), -1);
}

// Help lets the dialog name its help file first, then asks for the
// template's topic; the dialog stays open.
TEST(QdCommonDlgWithKorBaseHelp, HelpSetsTheFileThenAsksForTheTemplatesTopic) {
    TestApp();
    NumberDlg dlg;
    QdCommonDlgWithKorBaseHelp::SetHelpHandler([&](UINT id) { dlg.log.push_back("topic " + std::to_string(id)); });
    WhenShown([](QWidget* w) {
        Click(w, QdCommonDlgWithKorBaseHelp::ID_HELP);
        EXPECT_TRUE(w->isVisible());
        Click(w, IDCANCEL);
    });
    dlg.DoModal();
    QdCommonDlgWithKorBaseHelp::SetHelpHandler(nullptr);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"find help", "topic 102", "cancel"}));
}

// F1 anywhere in a dialog is its help request: the dialog names its help
// file, then the program's help is asked for the template's topic.
TEST(QdCommonDlg, F1InTheDialogSetsTheFileThenAsksForTheTemplatesTopic) {
    TestApp();
    NumberDlg dlg;
    QdCommonDlg::SetHelpHandler([&](UINT id) { dlg.log.push_back("topic " + std::to_string(id)); });
    WhenShown([](QWidget* w) {
        // The number field leaves F1 to its dialog.
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(Edit(w), &f1);
        EXPECT_TRUE(w->isVisible());
        Click(w, IDCANCEL);
    });
    dlg.DoModal();
    QdCommonDlg::SetHelpHandler(nullptr);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"find help", "topic 102", "cancel"}));
}

// The context help's hit test: a control under the point names its topic
// (its own help id, else the control topic of its id), a point on no
// control the dialog's topic; GetHelpForDialogControl answers 0 for a
// point off the control and for a control the dialog does not have.
TEST(QdCommonDlg, TheHelpHitTestNamesTheControlUnderThePointOrTheDialog) {
    TestApp();
    NumberDlg dlg;
    QDialog* w = dlg.Window();
    ASSERT_NE(w, nullptr);
    w->show();
    QLineEdit* edit = Edit(w);
    ASSERT_NE(edit, nullptr);
    const QPoint onEdit = edit->mapToGlobal(edit->rect().center());
    QPoint offEdit = w->mapToGlobal(QPoint(1, 1));
    EXPECT_EQ(dlg.GetHelpForDialogControl(kNumber, onEdit), QdCommonDlg::kHelpIdControlBase + kNumber);
    EXPECT_EQ(dlg.GetHelpForDialogControl(kNumber, offEdit), 0u);
    EXPECT_EQ(dlg.GetHelpForDialogControl(4242, onEdit), 0u);
    const HWND hwnd = dlg.GetSafeHwnd();
    EXPECT_EQ(static_cast<DWORD>(SendMessage(hwnd, WM_HELPHITTEST, 0, plat::HelpHitTestParam(onEdit))),
              QdCommonDlg::kHelpIdControlBase + kNumber);
    EXPECT_EQ(static_cast<DWORD>(SendMessage(hwnd, WM_HELPHITTEST, 0, plat::HelpHitTestParam(offEdit))),
              QdCommonDlg::kHelpIdDialogBase + kTemplate);
    // A control's own help id wins; the context help finds it from the control.
    edit->setProperty("helpId", 0x20999u);
    EXPECT_EQ(plat::HelpIdAt(edit, onEdit), 0x20999u);
    EXPECT_EQ(plat::HelpIdAt(w, offEdit), QdCommonDlg::kHelpIdDialogBase + kTemplate);
    w->hide();
}

// A window that is a widget (a frame or a view) and answers the help request as told.
class HelpWindow : public QWidget, public plat::Window {
public:
    HelpWindow(LRESULT answer, std::vector<std::string>& log, const char* name, QWidget* parent = nullptr)
        : QWidget(parent), m_answer(answer), m_log(log), m_name(name) {}
    LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override {
        if (msg != FindHelpMsg()) return 0;
        m_log.push_back(m_name);
        return m_answer;
    }

private:
    LRESULT m_answer;
    std::vector<std::string>& m_log;
    std::string m_name;
};

// The request climbs from the window through its parents, across a dialog
// to its owner, and stops at the first that answers.
TEST(SetHelpFile, GoesUpToTheFirstWindowThatAnswers) {
    TestApp();
    std::vector<std::string> log;
    HelpWindow frame(1, log, "frame");
    auto* view = new HelpWindow(0, log, "view", &frame);
    auto* control = new QWidget(view);
    SetHelpFile(control);
    EXPECT_EQ(log, (std::vector<std::string>{"view", "frame"}));

    log.clear();
    NumberDlg dlg(view);
    dlg.answersFindHelp = 0;
    SetHelpFile(plat::FindControl(dlg.Window(), kNumber));
    EXPECT_EQ(dlg.log, std::vector<std::string>{"find help"});
    EXPECT_EQ(log, (std::vector<std::string>{"view", "frame"}));

    log.clear();
    dlg.answersFindHelp = 1;
    SetHelpFile(dlg.Window());
    EXPECT_TRUE(log.empty());

    SetHelpFile(nullptr);  // nothing to ask
}

TEST(IsDescendant, OnlyChildWindowsInsideOneTopLevelWindow) {
    TestApp();
    QWidget frame;
    auto* area = new QWidget(&frame);
    auto* control = new QWidget(area);
    auto* dialog = new QDialog(&frame);
    auto* dialogControl = new QWidget(dialog);
    QWidget other;
    struct Case {
        const char* what;
        const QWidget* ancestor;
        const QWidget* window;
        BOOL want;
    } cases[] = {
        {"child", &frame, area, TRUE},
        {"grandchild", &frame, control, TRUE},
        {"itself", &frame, &frame, FALSE},
        {"parent in child", area, &frame, FALSE},
        {"owned dialog", &frame, dialog, FALSE},
        {"control of an owned dialog", &frame, dialogControl, FALSE},
        {"control in its dialog", dialog, dialogControl, TRUE},
        {"another window", &frame, &other, FALSE},
        {"no window", &frame, nullptr, FALSE},
        {"no ancestor", nullptr, control, FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDescendant(c.ancestor, c.window), c.want) << c.what;
}

}  // namespace
