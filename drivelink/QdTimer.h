// Holder of one window timer. The owner calls Stop before destroying it.
#pragma once
#include "platform/wintimer.h"
#include "platform/wintypes.h"

class QdTimer {
public:
    QdTimer() = default;
    QdTimer(const QdTimer&) = default;
    QdTimer& operator=(const QdTimer&) = default;
    virtual ~QdTimer() = default;

    void Start(HWND window, UINT id, UINT elapseMs, TIMERPROC proc);
    void Stop();

    HWND m_hWnd = nullptr;
    UINT m_nTimerId = 0;
};
