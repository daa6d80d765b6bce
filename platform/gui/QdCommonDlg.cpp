/*
 * Builds a Qt dialog from a template and runs it modally, with a separate message window beside it
 * for help requests and messages from other code. DoModal lets OnInitDialog fill the controls,
 * runs Qt's own modal loop and returns m_result. The OK and Cancel buttons, Escape and the close
 * box lead to the virtual OnOK or OnCancel, whose base versions finish in EndDialog. EndDialog
 * stores the result and sets m_ending before it closes the widget, and the close filter reads that
 * flag to tell a requested end from a user's cancel. Help ends in one process-wide handler that
 * the dialogs share.
 */
#include "platform/gui/QdCommonDlg.h"

#include "platform/eventloop.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/dlgcommon.h"
#include "platform/resmodule.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QVariant>

#include <mutex>

namespace {

// Escape and the close box end the dialog through OnCancel, as the Cancel
// button does, so that a derived dialog's cleanup always runs.
class CancelRouter : public QObject {
public:
    // The dialog is the filter's parent, so the filter is destroyed along with it.
    CancelRouter(QDialog* dlg, std::function<bool()> cancel) : QObject(dlg), m_cancel(std::move(cancel)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only a plain Escape counts; with Shift or another modifier the key goes on to the dialog
        // as usual.
        const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
        if (escape || event->type() == QEvent::Close) {
            // A false answer means EndDialog is already at work, so the event passes and OnCancel
            // does not run a second time.
            if (!m_cancel()) return QObject::eventFilter(watched, event);
            // Ignoring a close event refuses the close. The window goes only if OnCancel reaches
            // EndDialog, so an override that returns early keeps the dialog open.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_cancel;  // false: let the dialog close on its own
};

// F1 that reaches the dialog becomes WM_COMMANDHELP to its message window.
class F1Router : public QObject {
public:
    F1Router(QDialog* dlg, HWND hwnd) : QObject(dlg), m_hwnd(hwnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            SendMessage(m_hwnd, WM_COMMANDHELP, 0, 0);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    HWND m_hwnd;
};

}  // namespace

// The message window is made before the template is looked up, so GetSafeHwnd has a handle to give
// even when loading fails and m_dlg stays null.
QdCommonDlg::QdCommonDlg(UINT templateId, QWidget* parent, const std::string& module) : m_templateId(templateId) {
    m_msgWnd = std::make_unique<plat::FunctionWindow>([this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // The id of a registered message is known only at run time, so it is compared here and
        // looked up once.
        static const UINT findHelp = RegisterWindowMessage("Qd_FIND_HELP");
        if (msg == findHelp) return FindHelp(w, l);
        if (msg == WM_COMMANDHELP) return OnCommandHelp(w, l);
        if (msg == WM_HELPHITTEST) return static_cast<LRESULT>(HelpHitTest(plat::HelpHitTestPoint(l)));
        return WindowProc(msg, w, l);
    });
    auto res = plat::ResModule::Load(module);
    auto tmpl = res ? res->LoadDialog(static_cast<WORD>(templateId)) : std::nullopt;
    if (!tmpl) return;
    m_dlg = plat::CreateDialogFromTemplate(*tmpl, parent);
    plat::SetMessageWindow(m_dlg, m_msgWnd->Handle());
    m_dlg->installEventFilter(new CancelRouter(m_dlg, [this] {
        if (m_ending) return false;
        OnCancel();
        return true;
    }));
    HookButton(IDOK, [this] { OnOK(); });
    HookButton(IDCANCEL, [this] { OnCancel(); });
    // F1 anywhere in the dialog (a key its control leaves to the dialog) is
    // the dialog's help request: the main window's own F1 does not reach a
    // modal dialog.
    m_dlg->installEventFilter(new F1Router(m_dlg, m_msgWnd->Handle()));
}

// The widget is deleted in the destructor's body, while m_msgWnd and the other members still
// exist, because its filters and button actions use them. If a Qt parent has already deleted it,
// the QPointer is null and nothing happens.
QdCommonDlg::~QdCommonDlg() { delete m_dlg.data(); }

HWND QdCommonDlg::GetSafeHwnd() const { return m_msgWnd->Handle(); }

void QdCommonDlg::HookButton(int id, std::function<void()> action) {
    if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, id))) {
        // Drops the button's connections to the dialog, so that a default accept or reject cannot
        // close it behind the action. The new action is connected with the same receiver, so a
        // second call for an id replaces the first.
        QObject::disconnect(b, nullptr, m_dlg, nullptr);
        QObject::connect(b, &QAbstractButton::clicked, m_dlg, std::move(action));
    }
}

int QdCommonDlg::DoModal() {
    plat::EnteringEventLoop("a dialog");
    if (!m_dlg) return -1;
    // The result is preset, so a dialog that closes without EndDialog counts as cancelled, and the
    // same object can be run again.
    m_result = IDCANCEL;
    m_ending = false;
    OnInitDialog();
    // OnInitDialog may already have ended the dialog.
    if (!m_ending) m_dlg->exec();
    return m_result;
}

BOOL QdCommonDlg::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(m_dlg, saveAndValidate);
    try {
        // A failed check throws out of DoDataExchange, so the exchanges after it do not run.
        // Members saved before it keep their new values.
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void QdCommonDlg::EndDialog(int result) {
    // Result and flag are set before done, which can raise a close event. DoModal returns m_result
    // and not Qt's code, so a result other than IDOK and IDCANCEL also reaches the caller.
    m_result = result;
    m_ending = true;
    if (m_dlg) m_dlg->done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void QdCommonDlg::OnInitDialog() { UpdateData(FALSE); }

void QdCommonDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void QdCommonDlg::OnCancel() { EndDialog(IDCANCEL); }

LRESULT QdCommonDlg::FindHelp(WPARAM, LPARAM) { return 0; }

namespace {

std::mutex g_helpLock;
QdCommonDlg::HelpHandler g_help;

}  // namespace

void QdCommonDlg::SetHelpHandler(HelpHandler handler) {
    std::lock_guard<std::mutex> guard(g_helpLock);
    g_help = std::move(handler);
}

void QdCommonDlg::CallHelpHandler(UINT templateId) {
    HelpHandler help;
    {
        std::lock_guard<std::mutex> guard(g_helpLock);
        // The handler is copied under the lock and called outside it, so it may itself call
        // SetHelpHandler without a deadlock.
        help = g_help;
    }
    if (help) help(templateId);
}

LRESULT QdCommonDlg::OnCommandHelp(WPARAM, LPARAM) {
    if (!m_dlg) return 0;
    SetHelpFile(m_dlg);
    CallHelpHandler(m_templateId);
    return 1;
}

DWORD QdCommonDlg::GetHelpForDialogControl(UINT controlId, const QPoint& screenPoint) {
    QWidget* control = plat::FindControl(m_dlg, static_cast<int>(controlId));
    if (!control || !control->isVisible()) return 0;
    // The rectangle is in the control's own coordinates, so the screen point is mapped first.
    if (!control->rect().contains(control->mapFromGlobal(screenPoint))) return 0;
    const QVariant own = control->property("helpId");
    if (own.isValid() && own.toUInt() != 0) return own.toUInt();
    // For example, control 57670 (0xE146) without a helpId of its own gets 0x50000 + 0xE146 =
    // 0x5E146.
    return kHelpIdControlBase + (controlId & 0xFFFF);
}

DWORD QdCommonDlg::HelpHitTest(const QPoint& screenPoint) {
    if (!m_dlg) return 0;
    // The innermost control with an id of its own under the point.
    for (QWidget* w = m_dlg->childAt(m_dlg->mapFromGlobal(screenPoint)); w && w != m_dlg; w = w->parentWidget()) {
        const int id = plat::ControlId(w);
        // Widgets with these ids cannot name a topic, so the walk goes on to their parent.
        if (id <= 0 || id == 0xFFFF) continue;
        if (const DWORD help = GetHelpForDialogControl(static_cast<UINT>(id), screenPoint)) return help;
    }
    return kHelpIdDialogBase + m_templateId;
}

LRESULT QdCommonDlg::WindowProc(UINT, WPARAM, LPARAM) { return 0; }
