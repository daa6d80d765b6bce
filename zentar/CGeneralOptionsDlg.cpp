/*
 * Loads one INI flag into a check box when the dialog opens and stores it again on OK, with
 * DoDataExchange carrying it both ways between m_showAdvanceTab and the control.
 */
#include "zentar/CGeneralOptionsDlg.h"

#include "platform/profile.h"
#include "trace/Utils.h"

#include <string>

CGeneralOptionsDlg::CGeneralOptionsDlg(QWidget* parent) : QdCommonDlgWithKorBaseHelp(IDD, parent, "Zentar") {}

void CGeneralOptionsDlg::DoDataExchange(CDataExchange* dx) {
    BOOL checked = m_showAdvanceTab ? TRUE : FALSE;
    plat::DDX_Check(dx, IDC_SHOW_ADVANCE_TAB, checked);
    m_showAdvanceTab = checked ? 1 : 0;
}

void CGeneralOptionsDlg::OnInitDialog() {
    QdCommonDlg::OnInitDialog();
    std::string ini;
    GetINIFileName(ini);
    m_showAdvanceTab = static_cast<int>(GetPrivateProfileInt("Application", "ShowAdvanceTab", 0, ini.c_str()));
    UpdateData(FALSE);
}

void CGeneralOptionsDlg::OnOK() {
    // If the exchange fails, the dialog stays open and the INI file is untouched.
    if (!UpdateData(TRUE)) return;
    std::string ini;
    GetINIFileName(ini);
    WritePrivateProfileInt("Application", "ShowAdvanceTab", m_showAdvanceTab, ini.c_str());
    EndDialog(IDOK);
}
