// The modeless progress window of a file transfer (dialog 1503): progress of
// the file being sent ("image") and of the whole run ("overall"), the time
// remaining and an Abort button. Its state moves only through its timers,
// which run on the thread that owns the window.
#pragma once
#include "platform/wintypes.h"

#include <chrono>
#include <memory>
#include <string>

class QDialog;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;
class cKor3Transport;

// A progress bar whose range fits 16 bits: position and total are divided by
// the scale before they reach the control.
class CScaledProgressBar {
public:
    void Attach(QProgressBar* bar) { m_bar = bar; }
    void Reset();
    void SetTotal(DWORD total);
    void SetScale(DWORD scale);
    void SetPos(DWORD pos);
    void Advance(DWORD delta) { SetPos(m_pos + delta); }
    DWORD Delta() const { return m_pos - m_prevPos; }
    DWORD Pos() const { return m_pos; }
    DWORD Total() const { return m_total; }
    DWORD Scale() const { return m_scale; }

private:
    void _Apply();
    DWORD m_prevPos = 0;
    DWORD m_pos = 0;
    DWORD m_total = 100;
    DWORD m_scale = 1;
    QProgressBar* m_bar = nullptr;
};

class CTransferProgress2 {
public:
    enum { IDD = 1503 };
    enum { kTimerEstimate = 2001, kTimerProgress = 2002, kTimerImageEnd = 2003, kTimerWaitStart = 2004 };

    // How often each timer fires: the estimate line, the progress bars, the
    // pause that shows a finished image before it ends, and the look for the
    // transfer's start.
    struct Periods {
        int estimateMs = 1000;
        int progressMs = 1000;
        int imageEndMs = 2000;
        int waitStartMs = 100;
    };
    // Null window when the template cannot be loaded.
    CTransferProgress2(cKor3Transport* transport, QWidget* parent);
    CTransferProgress2(cKor3Transport* transport, QWidget* parent, const Periods& periods);
    ~CTransferProgress2();
    CTransferProgress2(const CTransferProgress2&) = delete;
    CTransferProgress2& operator=(const CTransferProgress2&) = delete;

    QDialog* Window() const { return m_dlg; }
    void SetImages(UINT images) { m_imagesTotal = m_imagesLeft = static_cast<int>(images); }
    void SetOverallTotal(DWORD total) { m_overall.SetTotal(total); }
    void BeginImage();
    void SetMessage(const std::string& text);
    int GetState() const { return m_state; }
    int IsAborted() const { return m_aborted; }
    void OnAbort();

    CScaledProgressBar& ImageBar() { return m_image; }
    CScaledProgressBar& OverallBar() { return m_overall; }
    std::string TimeText() const;
    bool IsTimerRunning(int id) const;
    // The estimate line for `done` of `total` bytes sent in `elapsedMs`: the
    // rate in bytes per second and the time the rest takes at that rate.
    static std::string EstimateText(DWORD done, DWORD total, DWORD elapsedMs);

private:
    void _OnTimer(int id);
    void _Update(DWORD done, DWORD total);
    QTimer* _Timer(int id) const;
    void _Start(int id);
    void _Stop(int id);

    cKor3Transport* m_transport;
    QDialog* m_dlg = nullptr;
    QLabel* m_imageText = nullptr;
    QLabel* m_timeText = nullptr;
    CScaledProgressBar m_image;
    CScaledProgressBar m_overall;
    // When the first image began to move; the rate is measured from there.
    std::chrono::steady_clock::time_point m_started{};
    bool m_timing = false;
    int m_imagesTotal = 1;
    int m_imagesLeft = 1;
    int m_state = 0;
    int m_result = 1;
    int m_running = 0;
    int m_aborted = 0;
    QTimer* m_timers[4] = {nullptr, nullptr, nullptr, nullptr};
};
