#include "zentar/ZentarPreferences.h"

#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUApp.h"
#include "trace/Utils.h"
#include "zentar/ZentarBaseDoc.h"

ZentarPreferences::ZentarPreferences(ZentarBaseDoc* doc, QWidget* parent)
    : QdCommonDlg(IDD, parent, "Zentar"), m_pDoc(doc),
      m_levels(Window(), {{39045, "AssignmentLevel"},
                          {39046, "ProgLevel"},
                          {39043, "ModbusLevel"},
                          {39048, "DeviceNetLevel"},
                          {39049, "NvmLevel"},
                          {39050, "ProfibusLevel"},
                          {39064, "EthernetLevel"},
                          {39044, "WatchLevel"}}) {}

void ZentarPreferences::OnInitDialog() {
    QdCommonDlg::OnInitDialog();
    TqlWinRegistry settings;
    m_levels.Fill(settings);
    UpdateData(FALSE);
}

void ZentarPreferences::OnOK() {
    TqlWinRegistry settings;
    m_levels.Store(settings);
    if (m_pDoc && m_pDoc->GetUApp()) m_pDoc->GetUApp()->RefreshView();
    EndDialog(IDOK);
}

LRESULT ZentarPreferences::FindHelp(WPARAM, LPARAM) {
    std::string file;
    if (m_pDoc) m_pDoc->GetHelpFileName(file);
    SetHelpFileToString(file);
    return TRUE;
}
