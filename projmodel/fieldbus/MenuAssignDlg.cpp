/*
 * Lets the user choose a menu parameter, with the menu manager supplying the range and suggestion
 * and having the last word on OK. The choice travels between edit and m_nParameter through
 * DoDataExchange, and the caller fetches it with GetParameter. Without a manager the range stays 0
 * to 0 and OK never closes the dialog.
 */
#include "projmodel/fieldbus/MenuAssignDlg.h"

#include "corelib/IRegistry.h"
#include "platform/gui/dataexchange.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"

#include <string>

MenuAssignDlg::MenuAssignDlg(Xol4MenuMgr* manager, int handle, IRegistry* registry, QWidget* parent)
    : QdCommonDlg(kTemplate, parent, "Kor3RZ"), m_pManager(manager), m_pRegistry(registry), m_nHandle(handle) {
    if (m_pManager) {
        m_pManager->GetParameterRange(m_nHandle, m_nLow, m_nHigh);
        m_nParameter = m_pManager->SuggestParameter(m_nHandle);
    }
    HookButton(kSuggest, [this] {
        if (m_pManager) m_nParameter = m_pManager->SuggestParameter(m_nHandle);
        UpdateData(FALSE);
    });
}

MenuAssignDlg::MenuAssignDlg(Xol4MenuMgr* manager, const std::vector<Xol4MenuMgr::tagMenuAssignment>& list,
                             IRegistry* registry, QWidget* parent)
    : MenuAssignDlg(manager, list.empty() ? 0 : static_cast<int>(list.front().first), registry, parent) {}

void MenuAssignDlg::DoDataExchange(CDataExchange* dx) {
    int64_t parameter = m_nParameter;
    plat::DDX_Integer(dx, kParameter, parameter, 0, 0xFFFF);
    plat::DDV_Range(dx, parameter, m_nLow, m_nHigh);
    m_nParameter = static_cast<uint32_t>(parameter);
}

void MenuAssignDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    // A number within the range can still be refused by the manager; the dialog then stays open
    // with the focus in the edit.
    if (m_pManager && m_pManager->CanAssign(m_nHandle, m_nParameter)) {
        EndDialog(IDOK);
        return;
    }
    plat::MessageBox("The parameter cannot be assigned.", "Menu Parameter", MB_OK | MB_ICONWARNING);
    if (QDialog* w = Window())
        if (QWidget* edit = plat::FindControl(w, kParameter)) edit->setFocus();
}

void MenuAssignDlg::OnCancel() {
    // The constructor has already stored a suggestion, which GetParameter would otherwise return
    // after Cancel.
    m_nParameter = 0;
    QdCommonDlg::OnCancel();
}

LRESULT MenuAssignDlg::FindHelp(WPARAM, LPARAM) {
    if (m_pRegistry) {
        std::string scratch;
        m_pRegistry->SetHelpFile(scratch);
    }
    return 1;
}
