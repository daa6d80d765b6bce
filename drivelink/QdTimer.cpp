/*
 * Arms one window timer and cancels it through the window and id remembered from Start.
 */
#include "drivelink/QdTimer.h"

void QdTimer::Start(HWND window, UINT id, UINT elapseMs, TIMERPROC proc) {
    m_hWnd = window;
    m_nTimerId = static_cast<UINT>(SetTimer(window, id, elapseMs, proc));
}

void QdTimer::Stop() {
    if (m_nTimerId != 0) {
        KillTimer(m_hWnd, m_nTimerId);
        // Zero means no timer, so a repeated Stop does nothing.
        m_nTimerId = 0;
    }
}
