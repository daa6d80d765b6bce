/*
 * Restarts the option module and waits, driven by timers, until it answers again. OnInitDialog
 * compares the drive's mode with the project's, sends the warm start and starts the first delay.
 * OnDelay reconnects a TCP line, polls Menu.11.31 while a mode change is pending, and then hands
 * over to the test reads that OnPing steps through. m_state selects what OnCountdown shows, and
 * the deadlines are compared with Elapsed() in seconds.
 */
#include "zentar/Xol4RebootDlg.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/ICmp.h"
#include "zentar/family/Xol4Doc.h"

#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

RegistryIdType kXol4WarmStart[] = {0x5012, 0x200B, 0};
RegistryIdType kAbsolutePosnValid[] = {0x5006, 0x2060, 0};
RegistryIdType kDriveMode[] = {0x5045, 0x22A3, 0};

constexpr BYTE kModeMenu = 11;
constexpr BYTE kModeParameter = 31;

}  // namespace

// Values outside 1 to 4, such as 0, give "Unknown", so the trace calls can print any mode read.
const char* Xol4RebootDlg::ModeName(int mode) {
    switch (mode) {
        case kOpenLoop: return "OpenLoop";
        case kClosedLoop: return "ClosedLoop";
        case kServo: return "Servo";
        case kRegen: return "Regen";
        default: return "Unknown";
    }
}

Xol4RebootDlg::Xol4RebootDlg(Xol4Doc* doc, QWidget* parent, DWORD deviceId, int seconds, Timing timing)
    : RebootDlgBase("Xol4RebootDlg", doc, parent, deviceId, seconds), m_xol4(doc), m_timing(timing) {
    // Ms divides by this, so zero must not get through. A divisor of 100 turns 4000 ms into 40.
    if (m_timing.msDivisor < 1) m_timing.msDivisor = 1;
}

// The parameter channel is the stream's; it is only borrowed.
Xol4RebootDlg::~Xol4RebootDlg() { m_cmp = nullptr; }

// The mode has to be known before the warm start, because it decides which state and delay follow.
// The false returns come before _StartWaiting.
bool Xol4RebootDlg::OnInitDialog() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[Xol4RebootDlg::OnInitDialog] Start Reboot dialog");
    m_state = kStarting;
    if (!_WaitForDriveDisabled()) return false;

    m_cmp = m_xol4->GetICmp();
    int type = 0;
    if (!m_cmp || m_cmp->ReadParameter(kModeMenu, kModeParameter, &type, &m_driveMode) != S_OK) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "Disconnecting\n\nProblem: Reboot Error, Failed to Read User Drive Mode Menu.11.31 (Device %lu)\n\nSolution: "
                      "Check Connections. Try again",
                      static_cast<unsigned long>(m_deviceId));
        plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
        tqlTraceDlg::PostMsg("[Xol4RebootDlg::OnInitDialog] REBOOT Error: Failed to Read User Drive Mode Menu.11.31");
        return false;
    }
    TqlVariant projectMode;
    IRegistry* reg = m_xol4->GetRegistry();
    // Without a registry or a readable value the project mode is 0, which requests no change.
    const int project = reg && reg->GetAttribute(kDriveMode, ATTR_cvxValue, projectMode) == S_OK
                            ? static_cast<int>(static_cast<long>(projectMode))
                            : 0;
    // Open loop and regen projects leave the drive's mode alone. With the drive at 1 and the
    // project at 3, the target is 3 and a change is awaited; with the drive already at 3, none is.
    if (project == kClosedLoop || project == kServo) {
        m_targetMode = project;
        m_changeMode = m_driveMode != project;
    }
    if (m_changeMode)
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[Xol4RebootDlg::OnInitDialog] Changing drive mode from (%s) to (%s)",
                                       ModeName(m_driveMode), ModeName(project));
    else
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[Xol4RebootDlg::OnInitDialog] Not Changing drive mode (%s)", ModeName(m_driveMode));

    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[Xol4RebootDlg::OnInitDialog] Send Warm Start");
    if (!_SendWarmStart(kXol4WarmStart)) return false;
    // A mode change gets 15 s before the first check, a plain restart 4 s.
    const int delay = Ms(m_changeMode ? 15000 : 4000);
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[Xol4RebootDlg::OnInitDialog] Start DELAY_PING_TIMER ( clock every %d ms)", delay);
    m_state = m_changeMode ? kChangingMode : kReconnecting;
    _StartWaiting(delay);
    return true;
}

void Xol4RebootDlg::OnCountdown() {
    switch (m_state) {
        case kChangingMode:
            _Show("Please wait while the drive changes operation mode (timeout in %d secs)...", m_timing.modeChangeLimit - Elapsed());
            break;
        // m_modeChangedAt is 0 without a mode change; after one, the shown reconnect time counts
        // from that moment.
        case kReconnecting: _ShowCountdown(Phase::kReconnecting, m_modeChangedAt + m_reconnectLimit - Elapsed()); break;
        case kTestReading: _ShowCountdown(Phase::kTestReading, m_testStartedAt + m_rebootLimit - Elapsed()); break;
        case kTimedOut: _ShowCountdown(Phase::kTimedOut, 0); break;
        default:
            break;
    }
}

// Sets the state along with the timer so that the countdown text matches what is being waited for.
void Xol4RebootDlg::RetryDelay(int modeMs, int otherMs) {
    m_state = m_changeMode ? kChangingMode : kReconnecting;
    Start(m_delay, Ms(m_changeMode ? modeMs : otherMs));
}

void Xol4RebootDlg::OnDelay() {
    // Stopped first so that it cannot fire again while a reconnect or read below is running; the
    // paths that keep waiting start it anew.
    m_delay->stop();
    // The longer limit also holds after the mode has changed, when m_changeMode is already false;
    // m_modeChangedAt remembers that. It counts from the start of the wait, not from the change.
    const int limit = m_changeMode || m_modeChangedAt != 0 ? m_timing.modeChangeLimit : m_reconnectLimit;
    if (limit - Elapsed() <= 0) {
        _TimedOut("Connect", m_reconnectLimit);
        return;
    }
    // A TCP stream is reconnected on every attempt. If that fails, the next try comes after 4 s
    // during a mode change, otherwise after 2 s.
    if (_IsTcp()) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[Xol4RebootDlg::OnTimer] -DELAY_PING_TIMER- TCP Reconnect Stream");
        if (!_Reconnect("DELAY_PING_TIMER")) {
            RetryDelay(4000, 2000);
            return;
        }
    }
    if (m_changeMode) {
        int type = 0, mode = 0;
        HRESULT hr = E_FAIL;
        // An exception here counts as the drive still restarting: the mode is asked for again in 4
        // s, until the limit above ends it.
        try {
            hr = m_cmp ? m_cmp->ReadParameter(kModeMenu, kModeParameter, &type, &mode) : E_FAIL;
        } catch (const std::exception&) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                           "[Xol4RebootDlg::OnTimer] DELAY_PING_TIMER- reading Menu.11.31 Caught TransportLayer Exception, ignore, and reset the DELAY_PING_TIMER timer ( 4 seconds)");
            m_state = kChangingMode;
            Start(m_delay, Ms(4000));
            return;
        }
        // The read ran the window: the user may have cancelled meanwhile.
        if (Ended()) return;
        // An answer with another mode means the change is still under way, so the drive is asked
        // again in 2 s.
        if (hr == S_OK && mode != m_targetMode) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                           "[Xol4RebootDlg::OnTimer] -DELAY_PING_TIMER- Drive Mode has nor changed yet(Menu.11.31 != %d) continue checking",
                                           m_targetMode);
            m_state = kChangingMode;
            Start(m_delay, Ms(2000));
            return;
        }
        if (hr == S_OK) {
            // Cleared before the test reads, so a later OnDelay no longer polls the mode.
            m_changeMode = false;
            m_modeChangedAt = Elapsed();
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                           "[Xol4RebootDlg::OnTimer] -DELAY_PING_TIMER- DriveModeChanging complete (Menu.11.31 == %d )(at %d)",
                                           m_targetMode, m_modeChangedAt);
        }
        // A read that failed goes on to the test read, still waiting for the mode.
    }
    _StartTestReads(m_testStartedAt);
}

// Takes one step of the test read. A missing answer is merely traced here; _PingStep deals with
// the outcomes.
void Xol4RebootDlg::OnPing() {
    if (_PingStep(m_testStartedAt, kAbsolutePosnValid, Ms(2000)) == PingOutcome::kNoAnswer)
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                       "[Xol4RebootDlg::OnTimer] -PING_MESSAGE_TIMER- failed to read (Axis.AbsolutePositionValid), reset the PING_MESSAGE_TIMER timer.");
}

// Translates the base class's phase into this dialog's own State. kChangingMode is set directly by
// the methods above.
void Xol4RebootDlg::SetPhase(Phase phase) { m_state = StateFor<Xol4RebootDlg>(phase); }
