// What the device reboot dialogs share: the modal "Please Wait..." window
// with its text and Cancel button, the three window timers (countdown,
// delay before reconnecting, test read), the drive-enabled question, the
// warm-start write, the reconnection of the stream and the test read that
// proves the device came back. The derived dialogs drive these steps from
// their timers; nothing waits on the GUI thread outside the dialog's own
// message loop.
#pragma once
#include "corelib/RegistryEnums.h"
#include "platform/wintypes.h"

#include <QDialog>
#include <QPointer>
#include <chrono>
#include <string>

class QLabel;
class QTimer;
class QWidget;
class ZentarBaseDoc;

class RebootDlgBase {
public:
    enum : int { kCountdownTimer = 1000, kPingTimer = 1010, kDelayTimer = 1020 };
    static constexpr int kPingMs = 333;

    virtual ~RebootDlgBase();
    RebootDlgBase(const RebootDlgBase&) = delete;
    RebootDlgBase& operator=(const RebootDlgBase&) = delete;

    // IDOK when the device came back, IDCANCEL on a refusal, a time-out or
    // the Cancel button.
    int DoModal();
    std::string GetDisplayText() const { return m_text; }
    QDialog* Window() const { return m_dlg; }

protected:
    // className names the dialog in its traces; seconds is the time
    // allowed until the stream is connected again.
    RebootDlgBase(const char* className, ZentarBaseDoc* doc, QWidget* parent, DWORD deviceId, int seconds);

    // The stages every reboot dialog passes through; each dialog keeps them
    // in its own state, with enumerators of the same names.
    enum class Phase { kReconnecting, kTestReading, kTimedOut, kSucceeded };
    // What one test-read tick came to (see _PingStep).
    enum class PingOutcome { kEnded, kLineLost, kNoAnswer };

    // FALSE when the dialog ended at once (it has told the user why).
    virtual bool OnInitDialog() = 0;
    virtual void OnCountdown() = 0;
    virtual void OnDelay() = 0;
    virtual void OnPing() = 0;
    // Puts the dialog in its own state for phase.
    virtual void SetPhase(Phase phase) = 0;

    // The state of dialog Dlg for phase.
    template <class Dlg>
    static typename Dlg::State StateFor(Phase phase) {
        switch (phase) {
            case Phase::kReconnecting: return Dlg::kReconnecting;
            case Phase::kTestReading: return Dlg::kTestReading;
            case Phase::kTimedOut: return Dlg::kTimedOut;
            case Phase::kSucceeded: break;
        }
        return Dlg::kSucceeded;
    }

    // Asks the user to disable an enabled drive, or to retry where its
    // enable status cannot be read, until it reads disabled (TRUE) or the
    // user gives up (FALSE, "Reboot Aborted." shown).
    bool _WaitForDriveDisabled();
    // Writes 1 to the warm-start parameter; FALSE after telling the user.
    bool _SendWarmStart(const RegistryIdType* warmStart);
    // Reopens the stream to this dialog's device; FALSE when it could not
    // (yet), whatever the reason.
    bool _Reconnect(const char* timerName);
    // Reads the test parameter from the device; TRUE when it answered.
    bool _TestRead(const RegistryIdType* parameter);
    // The limit ran out: enters the timed-out phase and shows so, traces,
    // shows the reboot-failed box, ends with Cancel.
    void _TimedOut(const char* waitingFor, int limit);
    // Starts the clock the limits count from, the first wait of delayMs
    // before the stream is reconnected, and the countdown shown.
    void _StartWaiting(int delayMs);
    // Enters the test-read phase and starts the reads; the first start sets
    // testStartedAt (0 until then), from which the reboot limit counts.
    void _StartTestReads(int& testStartedAt);
    // One tick of the test read, timed from testStartedAt: times out when
    // the reboot limit ran out; when the stream is down and cannot be
    // reopened, goes back to reconnecting after lineLostMs; ends with IDOK
    // when the device answers parameter; else reads again after kPingMs.
    PingOutcome _PingStep(int testStartedAt, const RegistryIdType* parameter, int lineLostMs);
    // The display text from a format with one %d.
    void _Show(const std::string& format, int countdown);
    // The countdown text of a phase that waits: reconnecting, test reading
    // (secondsLeft to its limit) or timed out.
    void _ShowCountdown(Phase phase, int secondsLeft);
    bool _IsTcp() const;
    void End(int result);
    // True once the dialog has ended (Cancel, a time-out, success): a step
    // that waited for the device with the window running goes no further.
    bool Ended() const { return m_ended; }
    void Start(QTimer* timer, int ms);
    int Elapsed() const;
    void StartClock() { m_start = std::chrono::steady_clock::now(); }

    const char* m_class;
    ZentarBaseDoc* m_doc;
    DWORD m_deviceId;
    int m_reconnectLimit;
    int m_rebootLimit;
    QTimer* m_countdown = nullptr;
    QTimer* m_delay = nullptr;
    QTimer* m_ping = nullptr;

private:
    std::string m_text;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    QPointer<QDialog> m_dlg;
    QLabel* m_label = nullptr;
    int m_result = IDCANCEL;
    bool m_ended = false;
};
