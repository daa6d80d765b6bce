/*
 * Store runs before RefreshView, so the pages are refreshed with the new levels already in the
 * settings.
 */
#include "zentar/UserLevelsDlg.h"

#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUApp.h"
#include "zentar/ZentarBaseDoc.h"

// The base class is constructed before m_levels, so Window() can be passed to it here.
UserLevelsDlg::UserLevelsDlg(UINT idd, ZentarBaseDoc* doc, QWidget* parent, std::vector<UserLevelList> lists)
    : QdCommonDlgWithKorBaseHelp(idd, parent, "Zentar"), m_pDoc(doc), m_levels(Window(), std::move(lists)) {}

void UserLevelsDlg::OnInitDialog() {
    QdCommonDlg::OnInitDialog();
    TqlWinRegistry settings;
    m_levels.Fill(settings);
    UpdateData(FALSE);
}

void UserLevelsDlg::OnOK() {
    TqlWinRegistry settings;
    m_levels.Store(settings);
    if (m_pDoc && m_pDoc->GetUApp()) m_pDoc->GetUApp()->RefreshView();
    EndDialog(IDOK);
}
