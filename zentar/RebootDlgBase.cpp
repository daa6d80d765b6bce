/*
 * Carries the shared steps of a reboot dialog: a window with three timers whose ticks call
 * OnCountdown, OnDelay and OnPing. DoModal runs OnInitDialog first and shows the window only if
 * that succeeds. The steps build on each other: the drive must be disabled, the warm start is
 * written, _StartWaiting starts the clock, and _StartTestReads and _PingStep then look for an
 * answer. They report progress through SetPhase and measure their limits with Elapsed on that one
 * clock. End fixes the result and stops the timers.
 */
#include "zentar/RebootDlgBase.h"

#include "platform/eventloop.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "registry/IStreamIO.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/cBaseStream.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

// Both limits come from one argument: seconds = 30 allows 30 s to reconnect and 90 s for the test
// reads.
RebootDlgBase::RebootDlgBase(const char* className, ZentarBaseDoc* doc, QWidget* parent, DWORD deviceId, int seconds)
    : m_class(className), m_doc(doc), m_deviceId(deviceId), m_reconnectLimit(seconds), m_rebootLimit(3 * seconds) {
    m_dlg = new QDialog(parent);
    m_dlg->setWindowTitle("Please Wait...");
    m_dlg->setModal(true);
    auto* layout = new QVBoxLayout(m_dlg);
    char text[128];
    std::snprintf(text, sizeof text, "Please wait while the drive reboots (%d secs)...", seconds);
    m_text = text;
    m_label = new QLabel(QString::fromStdString(m_text), m_dlg);
    m_label->setAlignment(Qt::AlignCenter);
    // Room for the longest text with a three-digit countdown.
    m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(
                                 "Please wait while the drive changes operation mode (timeout in -000 secs)...") + 24);
    layout->addWidget(m_label);
    auto* cancel = new QPushButton("Cancel", m_dlg);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    // m_dlg is the context object of this and the timer connections, so they end with the dialog
    // and no lambda can run on it afterwards.
    QObject::connect(cancel, &QPushButton::clicked, m_dlg, [this] { End(IDCANCEL); });
    // Only the countdown repeats. The other two fire once and must be started again by the step
    // they trigger, so a slow reconnect or read is not followed by a queue of further ticks.
    for (QTimer** t : {&m_countdown, &m_delay, &m_ping}) {
        *t = new QTimer(m_dlg);
        (*t)->setSingleShot(*t != m_countdown);
    }
    QObject::connect(m_countdown, &QTimer::timeout, m_dlg, [this] { OnCountdown(); });
    QObject::connect(m_delay, &QTimer::timeout, m_dlg, [this] { OnDelay(); });
    QObject::connect(m_ping, &QTimer::timeout, m_dlg, [this] { OnPing(); });
}

// The label, the button and the timers are Qt children of the dialog and are deleted with it.
RebootDlgBase::~RebootDlgBase() { delete m_dlg.data(); }

int RebootDlgBase::DoModal() {
    // Cancel is the preset result because Escape closes the window without passing through End.
    m_result = IDCANCEL;
    m_ended = false;
    if (!OnInitDialog()) return m_result;
    // Closed by Escape or the frame, the dialog ends as Cancel.
    plat::EnteringEventLoop("a dialog");
    m_dlg->exec();
    // Needed for that same way out, where End has not stopped the timers.
    for (QTimer* t : {m_countdown, m_delay, m_ping}) t->stop();
    return m_result;
}

int RebootDlgBase::Elapsed() const {
    // Whole seconds, rounded down: 2.9 s counts as 2. The steady clock does not jump when the
    // system time is changed.
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start).count());
}

void RebootDlgBase::Start(QTimer* timer, int ms) { timer->start(ms); }

void RebootDlgBase::End(int result) {
    // Stored before done(), which makes exec return and DoModal read m_result.
    m_result = result;
    m_ended = true;
    for (QTimer* t : {m_countdown, m_delay, m_ping}) t->stop();
    if (m_dlg->isVisible()) m_dlg->done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void RebootDlgBase::_ShowCountdown(Phase phase, int secondsLeft) {
    switch (phase) {
    case Phase::kReconnecting:
        _Show("Please wait while the connection is re-established (timeout in %d secs)...", secondsLeft);
        break;
    case Phase::kTestReading: _Show("Please wait while the drive reboots (timeout in %d secs)...", secondsLeft); break;
    case Phase::kTimedOut: _Show("We have timed out trying to reboot the drive (timeout in %d secs)...", 0); break;
    case Phase::kSucceeded: break;
    }
}

// format goes to snprintf with a single int, so it may hold one %d and no other conversion. Text
// beyond 199 characters is cut.
void RebootDlgBase::_Show(const std::string& format, int countdown) {
    char text[200];
    std::snprintf(text, sizeof text, format.c_str(), countdown);
    m_text = text;
    m_label->setText(QString::fromStdString(m_text));
}

bool RebootDlgBase::_IsTcp() const {
    const cBaseStream* s = m_doc->GetStream();
    // Only the low byte of method is compared; higher bits do not matter. Without a stream the
    // answer is false.
    return s && (s->m_open.method & 0xFF) == StreamOpenRecord::METHOD_TCP;
}

// No time limit applies here: the clock starts later, in _StartWaiting, so the time the user takes
// to disable the drive is not counted.
bool RebootDlgBase::_WaitForDriveDisabled() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[%s::OnInitDialog]REBOOT: Testing Enabled", m_class);
    // A drive whose enable status cannot be read may be enabled: it is not
    // rebooted either, and the user is told what failed.
    while (m_doc->DriveMayBeEnabled()) {
        // DriveMayBeEnabled is also true when the status cannot be read; this second question only
        // picks the message. Retry returns to the loop condition, so the drive is asked afresh
        // before anything is written.
        if (m_doc->IsDriveEnabled()) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[%s::OnInitDialog]REBOOT: Testing Enabled - Drive Enabled", m_class);
            const int answer = plat::MessageBox(
                "Unable to continue with the reboot while the drive is enabled.\n\nPlease disable the drive to continue.", {},
                MB_RETRYCANCEL | MB_ICONWARNING);
            if (answer != IDCANCEL) continue;
        } else {
            tqlTraceDlg::PostMsg("[%s::OnInitDialog]REBOOT: Testing Enabled - the enable status could not be read", m_class);
            char text[300];
            std::snprintf(text, sizeof text,
                          "Unable to continue with the reboot: the drive's enable status could not be read (Device "
                          "%lu).\n\nCheck the connection to the drive, then retry.",
                          static_cast<unsigned long>(m_deviceId));
            if (plat::MessageBox(text, {}, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY) continue;
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[%s::OnInitDialog]REBOOT: Testing Enabled - Drive Enabled - User Aborted", m_class);
        plat::MessageBox("Reboot Aborted.", {}, MB_OK | MB_ICONINFORMATION);
        m_result = IDCANCEL;
        return false;
    }
    return true;
}

bool RebootDlgBase::_SendWarmStart(const RegistryIdType* warmStart) {
    TqlVariant one(static_cast<unsigned short>(1));
    IRegistry* reg = m_doc->GetRegistry();
    // A missing registry is reported to the user in the same way as a refused write.
    if (reg && SUCCEEDED(reg->WriteDirect(warmStart, one, 1))) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[%s::OnInitDialog]REBOOT: Sent SysProgram.WarmStart", m_class);
        return true;
    }
    char text[300];
    std::snprintf(text, sizeof text,
                  "Disconnecting\n\nProblem: Reboot Failed to Write SysProgram.WarmStart(Device %lu)\n\nSolution: Check "
                  "Connections. Try again",
                  static_cast<unsigned long>(m_deviceId));
    plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
    tqlTraceDlg::PostMsg("[%s::OnInitDialog] REBOOT Error: Failed to Write SysProgram.WarmStart", m_class);
    m_result = IDCANCEL;
    return false;
}

bool RebootDlgBase::_Reconnect(const char* timerName) {
    cBaseStream* s = m_doc->GetStream();
    if (!s) return false;
    // An exception ends up as false, like a nonzero return from ReconnectStream. The calling timer
    // step can then try again later, and nothing is thrown through the Qt event loop.
    try {
        // The device of this dialog: with several targets each is reconnected at its own id.
        s->m_open.deviceId = static_cast<WORD>(m_deviceId);
        if (s->ReconnectStream() == 0) return true;
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[%s::OnTimer] -%s- reconnect failed", m_class, timerName);
    } catch (const std::exception& e) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[%s::OnTimer] %s - Caught TransportLayer Exception - %s", m_class, timerName,
                                       e.what());
    }
    return false;
}

bool RebootDlgBase::_TestRead(const RegistryIdType* parameter) {
    if (IStreamIO* io = m_doc->GetStreamIO()) io->ResetQueueCounters();
    IRegistry* reg = m_doc->GetRegistry();
    TqlVariant v;
    // Only S_OK counts, not other success codes. The value read is dropped, because the answer
    // itself is the proof that the drive runs again.
    if (reg && reg->ReadDirect(parameter, v, static_cast<OnlineValueStorageEnum>(0), 0) == S_OK) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[%s::OnTimer] ReadDirect {Registry dummy parameter} worked, indicating valid reboot", m_class);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[%s::OnTimer] REBOOT success! (at %d seconds)", m_class, Elapsed());
        return true;
    }
    return false;
}

void RebootDlgBase::_StartWaiting(int delayMs) {
    // The clock comes first, since OnCountdown below already reads Elapsed.
    StartClock();
    Start(m_delay, delayMs);
    Start(m_countdown, 1000);
    // Fills the label now; the first tick would come a second later.
    OnCountdown();
}

void RebootDlgBase::_StartTestReads(int& testStartedAt) {
    SetPhase(Phase::kTestReading);
    // 0 means not yet started, so a later reconnection keeps the first time. With seconds = 30 and
    // a first connection at 12 s, the test reads end at 12 + 90 = 102 s, even if the line drops
    // and returns in between.
    if (testStartedAt == 0) testStartedAt = Elapsed();
    Start(m_ping, kPingMs);
}

RebootDlgBase::PingOutcome RebootDlgBase::_PingStep(int testStartedAt, const RegistryIdType* parameter, int lineLostMs) {
    m_ping->stop();
    // Tested before any traffic, so a drive that keeps dropping the line or not answering cannot
    // prolong the wait.
    if (testStartedAt + m_rebootLimit - Elapsed() <= 0) {
        _TimedOut("reboot", m_rebootLimit);
        return PingOutcome::kEnded;
    }
    // One reconnection is tried at once; if it works, this same step goes on to the test read. If
    // it fails, m_ping stays stopped and m_delay takes over after lineLostMs.
    if (!m_doc->IsConnected() && !_Reconnect("PING_MESSAGE_TIMER")) {
        SetPhase(Phase::kReconnecting);
        Start(m_delay, lineLostMs);
        return PingOutcome::kLineLost;
    }
    if (_TestRead(parameter)) {
        SetPhase(Phase::kSucceeded);
        End(IDOK);
        return PingOutcome::kEnded;
    }
    SetPhase(Phase::kTestReading);
    // m_ping is single-shot: without this start no further test read would follow.
    Start(m_ping, kPingMs);
    return PingOutcome::kNoAnswer;
}

void RebootDlgBase::_TimedOut(const char* waitingFor, int limit) {
    SetPhase(Phase::kTimedOut);
    // Called by hand so that the label shows the time-out before the error box opens, not at the
    // next tick.
    OnCountdown();
    tqlTraceDlg::PostMsg("[%s::OnTimer]REBOOT Error: Timeout - Waiting for module to %s (allowed %d seconds)", m_class, waitingFor,
                         limit);
    tqlTraceDlg::PostMsg("%s", "");
    char id[32];
    std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(m_deviceId));
    std::string text = LoadMessageString(14167);
    if (text.empty()) text = "Axis %1\nReboot failed.";
    // Only the first %1 is replaced: for device 5 the built-in text becomes "Axis 5", followed by
    // "Reboot failed." on the next line. A text without %1 is shown as it is.
    if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, id);
    AppErrorBox(text.c_str(), 14167);
    End(IDCANCEL);
}
