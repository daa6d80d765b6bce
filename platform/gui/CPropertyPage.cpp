/*
 * Loads a page's window from a dialog template and moves values between its controls and the
 * members through DoDataExchange. The sheet calls Create first, then OnSetActive and OnKillActive
 * as pages change; both go through UpdateData, in opposite directions.
 */
#include "platform/gui/CPropertyPage.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/resmodule.h"

#include <QAbstractButton>

CPropertyPage::CPropertyPage(UINT templateId, std::string module, UINT captionId)
    : m_templateId(templateId), m_module(std::move(module)), m_captionId(captionId) {}

// The sheet's window may have deleted this one already; the QPointer is then null and the delete
// does nothing.
CPropertyPage::~CPropertyPage() { delete m_wnd.data(); }

bool CPropertyPage::Create(CPropertySheet* sheet, QWidget* parent) {
    m_sheet = sheet;
    auto res = plat::ResModule::Load(m_module);
    auto tmpl = res ? res->LoadDialog(static_cast<WORD>(m_templateId)) : std::nullopt;
    if (!tmpl) return false;
    m_templateCaption = tmpl->caption;
    m_wnd = plat::CreatePageFromTemplate(*tmpl, parent);
    OnInitDialog();
    return true;
}

std::string CPropertyPage::Caption() const {
    std::string text;
    if (m_captionId != 0) {
        if (auto res = plat::ResModule::Load(m_module)) res->LoadString(m_captionId, text);
    }
    return text.empty() ? m_templateCaption : text;
}

BOOL CPropertyPage::UpdateData(BOOL saveAndValidate) {
    if (!m_wnd) return FALSE;
    CDataExchange dx(m_wnd, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        // A CUserException thrown during the exchange ends it early and becomes FALSE.
        return FALSE;
    }
    return TRUE;
}

BOOL CPropertyPage::OnSetActive() {
    m_shown = true;
    return UpdateData(FALSE);
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

void CPropertyPage::HookButton(int id, std::function<void()> action) {
    if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(m_wnd, id))) {
        // Drops earlier connections from the button to the page window, so hooking a button twice
        // runs only the later action.
        QObject::disconnect(b, nullptr, m_wnd, nullptr);
        QObject::connect(b, &QAbstractButton::clicked, m_wnd, std::move(action));
    }
}
