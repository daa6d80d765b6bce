#include "zentar/Xol4Preferences.h"

#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUApp.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"
#include "zentar/ZentarBaseDoc.h"

// The lists in the order their levels are stored on OK.
Xol4Preferences::Xol4Preferences(ZentarBaseDoc* doc, QWidget* parent)
    : QdCommonDlg(IDD, parent, "Zentar"), m_pDoc(doc),
      m_levels(Window(), {{39046, "ProgLevel"},
                          {39045, "AssignmentLevel"},
                          {39044, "WatchLevel"},
                          {39043, "ModbusLevel"},
                          {39049, "NvmLevel"}}) {}

void Xol4Preferences::OnInitDialog() {
    QdCommonDlg::OnInitDialog();
    TqlWinRegistry settings;
    m_levels.Fill(settings);
    UpdateData(FALSE);
}

void Xol4Preferences::OnOK() {
    TqlWinRegistry settings;
    m_levels.Store(settings);
    if (m_pDoc && m_pDoc->GetUApp()) m_pDoc->GetUApp()->RefreshView();
    EndDialog(IDOK);
}

LRESULT Xol4Preferences::FindHelp(WPARAM, LPARAM) {
    SetHelpFileToString(LoadMessageString(14537));
    return 1;
}
