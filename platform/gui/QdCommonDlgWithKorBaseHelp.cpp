#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/resmodule.h"

#include <QAbstractButton>
#include <QDialog>
#include <mutex>

namespace {

std::mutex g_helpLock;
QdCommonDlgWithKorBaseHelp::HelpHandler g_help;

}  // namespace

void QdCommonDlgWithKorBaseHelp::SetHelpHandler(HelpHandler handler) {
    std::lock_guard<std::mutex> guard(g_helpLock);
    g_help = std::move(handler);
}

QdCommonDlgWithKorBaseHelp::QdCommonDlgWithKorBaseHelp(UINT templateId, QWidget* parent, const std::string& module)
    : m_templateId(templateId) {
    auto res = plat::ResModule::Load(module);
    auto tmpl = res ? res->LoadDialog(static_cast<WORD>(templateId)) : std::nullopt;
    if (!tmpl) return;
    m_dlg = plat::CreateDialogFromTemplate(*tmpl, parent);
    auto hook = [this](int id, auto handler) {
        if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, id))) {
            QObject::disconnect(b, nullptr, m_dlg, nullptr);
            QObject::connect(b, &QAbstractButton::clicked, m_dlg, handler);
        }
    };
    hook(IDOK, [this] { OnOK(); });
    hook(IDCANCEL, [this] { OnCancel(); });
    hook(ID_HELP, [this] { OnHelp(); });
}

QdCommonDlgWithKorBaseHelp::~QdCommonDlgWithKorBaseHelp() { delete m_dlg.data(); }

int QdCommonDlgWithKorBaseHelp::DoModal() {
    if (!m_dlg) return -1;
    m_result = IDCANCEL;
    OnInitDialog();
    m_dlg->exec();
    return m_result;
}

BOOL QdCommonDlgWithKorBaseHelp::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(m_dlg, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void QdCommonDlgWithKorBaseHelp::EndDialog(int result) {
    m_result = result;
    if (m_dlg) m_dlg->done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void QdCommonDlgWithKorBaseHelp::OnInitDialog() { UpdateData(FALSE); }

void QdCommonDlgWithKorBaseHelp::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void QdCommonDlgWithKorBaseHelp::OnCancel() { EndDialog(IDCANCEL); }

void QdCommonDlgWithKorBaseHelp::OnHelp() {
    HelpHandler help;
    {
        std::lock_guard<std::mutex> guard(g_helpLock);
        help = g_help;
    }
    if (help) help(m_templateId);
}
