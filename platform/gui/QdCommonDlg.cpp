#include "platform/gui/QdCommonDlg.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/gui/dlgcommon.h"
#include "platform/resmodule.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>

namespace {

// Escape and the close box end the dialog through OnCancel, as the Cancel
// button does, so that a derived dialog's cleanup always runs.
class CancelRouter : public QObject {
public:
    CancelRouter(QDialog* dlg, std::function<bool()> cancel) : QObject(dlg), m_cancel(std::move(cancel)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
        if (escape || event->type() == QEvent::Close) {
            if (!m_cancel()) return QObject::eventFilter(watched, event);
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_cancel;  // false: let the dialog close on its own
};

}  // namespace

QdCommonDlg::QdCommonDlg(UINT templateId, QWidget* parent, const std::string& module) : m_templateId(templateId) {
    m_msgWnd = std::make_unique<plat::FunctionWindow>([this](UINT msg, WPARAM w, LPARAM l) {
        static const UINT findHelp = RegisterWindowMessage("Qd_FIND_HELP");
        return msg == findHelp ? FindHelp(w, l) : WindowProc(msg, w, l);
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
}

QdCommonDlg::~QdCommonDlg() { delete m_dlg.data(); }

HWND QdCommonDlg::GetSafeHwnd() const { return m_msgWnd->Handle(); }

void QdCommonDlg::HookButton(int id, std::function<void()> action) {
    if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, id))) {
        QObject::disconnect(b, nullptr, m_dlg, nullptr);
        QObject::connect(b, &QAbstractButton::clicked, m_dlg, std::move(action));
    }
}

int QdCommonDlg::DoModal() {
    if (!m_dlg) return -1;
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
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void QdCommonDlg::EndDialog(int result) {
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

LRESULT QdCommonDlg::WindowProc(UINT, WPARAM, LPARAM) { return 0; }
