/*
 * Restarts a drive and waits for its return, as a state machine driven by the timers of
 * RebootDlgBase. OnInitDialog writes the warm start and begins the waiting; OnDelay gets the
 * connection back and hands over to OnPing, whose test reads decide success. A lost line sends
 * control from OnPing back to OnDelay. m_state selects the countdown text, while the register
 * type, read once before the restart, selects the parameters written and read.
 */
#include "zentar/Kor3RebootDlg.h"

#include "corelib/IRegistry.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/ZentarBaseDoc.h"

#include <QTimer>

#include <algorithm>

namespace {

RegistryIdType kWarmStart[] = {0x5012, 0x200B, 0};
RegistryIdType kNvmWarmStart[] = {0x50A2, 0x200B, 0};
RegistryIdType kAtVel[] = {0x5006, 0x2010, 0};
RegistryIdType kBaudRate[] = {0x50A9, 0x202C, 0};

// The register-mapped families restart and answer through other parameters.
bool IsRegisterMapped(RegTypeEnum t) {
    // Works on the numeric values of RegTypeEnum: 15 and 18 give true, 16 and 17 give false.
    // Renumbering the enum would change which parameters a drive is sent.
    const int v = static_cast<int>(t);
    return (v >= 10 && v <= 15) || v == 18 || v == 19;
}

}  // namespace

Kor3RebootDlg::Kor3RebootDlg(ZentarBaseDoc* doc, QWidget* parent, DWORD deviceId, int seconds, int delayMs)
    : RebootDlgBase("Kor3RebootDlg", doc, parent, deviceId, seconds), m_delayMs(delayMs) {}

bool Kor3RebootDlg::OnInitDialog() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s", "");
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[Kor3RebootDlg::OnInitDialog]Start Reboot dialog, Timeouts set at Reconnect=%d seconds and Reboot =%d seconds",
                                   m_reconnectLimit, m_rebootLimit);
    m_state = kStarting;
    // A false return here or below makes DoModal give back IDCANCEL without showing the dialog.
    if (!_WaitForDriveDisabled()) return false;
    if (IRegistry* reg = m_doc->GetRegistry()) reg->GetCurrentRegistryType(m_regType);
    if (!_SendWarmStart(IsRegisterMapped(m_regType) ? kNvmWarmStart : kWarmStart)) return false;
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[Kor3RebootDlg::OnInitDialog] Start DELAY_PING_TIMER (clock every %d ms)", m_delayMs);
    // Set before _StartWaiting, which calls OnCountdown at once; kStarting has no text there.
    m_state = kReconnecting;
    _StartWaiting(m_delayMs);
    return true;
}

void Kor3RebootDlg::OnCountdown() {
    switch (m_state) {
        case kReconnecting: _ShowCountdown(Phase::kReconnecting, std::max(0, m_reconnectLimit - Elapsed())); break;
        case kTestReading: _ShowCountdown(Phase::kTestReading, std::max(0, m_rebootLimit - Elapsed())); break;
        case kTimedOut: _ShowCountdown(Phase::kTimedOut, 0); break;
        default:
            break;
    }
}

void Kor3RebootDlg::OnDelay() {
    m_delay->stop();
    if (m_reconnectLimit - Elapsed() <= 0) {
        _TimedOut("Connect", m_reconnectLimit);
        return;
    }
    // Only TCP is reconnected at this point. Other methods go straight to the test reads, where
    // _PingStep reconnects if the document is not connected.
    if (_IsTcp()) {
        if (!_Reconnect("DELAY_PING_TIMER")) {
            m_state = kReconnecting;
            Start(m_delay, 1000);
            return;
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[Kor3RebootDlg::OnTimer]REBOOT:  TCP Socket is connected after %d seconds",
                                       Elapsed());
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[Kor3RebootDlg::OnTimer] Start PING_MESSAGE_TIMER (clock every %d ms)", kPingMs);
    _StartTestReads(m_connectedAt);
}

void Kor3RebootDlg::OnPing() {
    // The last argument is the wait in ms before OnDelay runs again after a lost line. After
    // kEnded the dialog is already closed, so no timer may be restarted here.
    switch (_PingStep(m_connectedAt, IsRegisterMapped(m_regType) ? kBaudRate : kAtVel, 1000)) {
        case PingOutcome::kLineLost:
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                           "[Kor3RebootDlg::OnTimer] -PING_MESSAGE_TIMER- reconnect failed, reset the DELAY_PING_TIMER (clock every %d ms)",
                                           1000);
            break;
        case PingOutcome::kNoAnswer:
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                           "[Kor3RebootDlg::OnTimer] -PING_MESSAGE_TIMER- failed to read {Registry dummy parameter}, reset the PING_MESSAGE_TIMER(clock every %d ms)",
                                           kPingMs);
            break;
        case PingOutcome::kEnded:
            break;
    }
}

void Kor3RebootDlg::SetPhase(Phase phase) { m_state = StateFor<Kor3RebootDlg>(phase); }
