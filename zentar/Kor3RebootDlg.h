// The reboot dialog of the base document and the programmable family: it
// writes the warm start, then, driven by its timers, waits for the device
// to drop off and come back (the stream reconnected) and proves the reboot
// with a test read. Ends with IDOK on success, IDCANCEL on a refusal, a
// time-out or the Cancel button.
#pragma once
#include "zentar/RebootDlgBase.h"

class Kor3RebootDlg : public RebootDlgBase {
public:
    enum State { kStarting = 0, kReconnecting = 1, kTestReading = 2, kTimedOut = 3, kSucceeded = 4 };

    // seconds: time allowed to reconnect (three times that for the test
    // read, counted from the first connection); delayMs: the first wait
    // before the stream is reconnected.
    Kor3RebootDlg(ZentarBaseDoc* doc, QWidget* parent, DWORD deviceId, int seconds, int delayMs);

    State GetState() const { return m_state; }

private:
    bool OnInitDialog() override;
    void OnCountdown() override;
    void OnDelay() override;
    void OnPing() override;
    void SetPhase(Phase phase) override;

    int m_connectedAt = 0;
    int m_delayMs;
    State m_state = kStarting;
    RegTypeEnum m_regType = REG_INVALID;
};
