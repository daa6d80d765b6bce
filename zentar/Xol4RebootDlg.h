// The reboot dialog of the Xol4 option module. The drive that carries the
// module may have to change its operating mode (drive parameter 11.31) to
// the one the project asks for while it restarts: the dialog then first
// waits, through the stream's parameter channel, until the drive reports
// that mode, and only then proves the reboot with a test read. Ends with
// IDOK on success, IDCANCEL on a refusal, a time-out or the Cancel button.
#pragma once
#include "zentar/RebootDlgBase.h"

class ICmp;
class Xol4Doc;

// The waits of the option module's reboot dialog. A drive needs them as
// they are; tests run them faster by dividing every wait in milliseconds.
struct Xol4RebootTiming {
    int modeChangeLimit = 270;  // s allowed for the drive to change its mode
    int msDivisor = 1;
};

class Xol4RebootDlg : public RebootDlgBase {
public:
    enum State {
        kStarting = 0,
        kChangingMode = 1,
        kReconnecting = 2,
        kTestReading = 3,
        kTimedOut = 4,
        kSucceeded = 5,
    };
    using Timing = Xol4RebootTiming;
    // Operating modes of the drive, as parameter 11.31 and the project keep them.
    enum : int { kOpenLoop = 1, kClosedLoop = 2, kServo = 3, kRegen = 4 };
    static const char* ModeName(int mode);

    // seconds: time allowed to reconnect (three times that for the test read).
    Xol4RebootDlg(Xol4Doc* doc, QWidget* parent, DWORD deviceId, int seconds, Timing timing = {});
    ~Xol4RebootDlg() override;

    State GetState() const { return m_state; }
    bool IsChangingMode() const { return m_changeMode; }
    int GetTargetMode() const { return m_targetMode; }

private:
    bool OnInitDialog() override;
    void OnCountdown() override;
    void OnDelay() override;
    void OnPing() override;
    void SetPhase(Phase phase) override;
    int Ms(int ms) const { return ms / m_timing.msDivisor; }
    // Back to waiting for the line (or the mode) after retryMs.
    void RetryDelay(int modeMs, int otherMs);

    Xol4Doc* m_xol4;
    Timing m_timing;
    State m_state = kStarting;
    int m_modeChangedAt = 0;
    int m_testStartedAt = 0;
    int m_targetMode = kServo;
    int m_driveMode = 0;
    bool m_changeMode = false;
    ICmp* m_cmp = nullptr;
};
