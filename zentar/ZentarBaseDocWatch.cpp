// The document's watch windows: the watch selection dialog with its floating
// watch window, and the drive menu-parameter watch.
#include "platform/profile.h"
#include "trace/Utils.h"
#include "zentar/CMenuWatchDlg.h"
#include "zentar/CSelectWatchQdDlg.h"
#include "zentar/CWatch.h"
#include "zentar/ZentarBaseDoc.h"

void ZentarBaseDoc::OnToolsWatchdriveparameters() {
    m_pSelectWatchDlg = new CSelectWatchQdDlg(m_pRegistry, &m_pWatch, GetSafeOwner(), this);
}

BOOL ZentarBaseDoc::OnUpdateToolsWatchdriveparameters() {
    if (m_pSelectWatchDlg || !m_pRegistry) return FALSE;
    if (IsConnected()) return TRUE;
    const std::string ini = GetINIFileName();
    const int displayOnline = static_cast<int>(GetPrivateProfileInt("General", "DISPLAY_ONLINE", 99, ini.c_str()));
    return displayOnline != 99 && displayOnline != 0;
}

void ZentarBaseDoc::OnToolsWatchRkMenu() { m_pMenuWatchDlg = new CMenuWatchDlg(m_pRegistry, GetSafeOwner(), this); }

BOOL ZentarBaseDoc::OnUpdateToolsWatchRkMenu() { return IsConnected() && m_pRegistry && !m_pMenuWatchDlg; }

void ZentarBaseDoc::CloseWatchWindows() {
    // Each tells the document as it goes, which clears its member; a window
    // whose close was posted goes too, before the document it points at.
    CWatch::CloseWindowsOf(this);
    if (m_pWatch) SendMessage(m_pWatch->Handle(), WM_CLOSE, 0, 0);
    m_pWatch = nullptr;
    if (m_pSelectWatchDlg) m_pSelectWatchDlg->Close();
    m_pSelectWatchDlg = nullptr;
    if (m_pMenuWatchDlg) m_pMenuWatchDlg->Close();
    m_pMenuWatchDlg = nullptr;
}
