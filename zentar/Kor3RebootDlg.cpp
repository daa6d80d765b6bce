#include "zentar/Kor3RebootDlg.h"

#include "corelib/IRegistry.h"
#include "drivelink/CTransportLayer.h"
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

namespace {

RegistryIdType kWarmStart[] = {0x5012, 0x200B, 0};
RegistryIdType kNvmWarmStart[] = {0x50A2, 0x200B, 0};
RegistryIdType kAtVel[] = {0x5006, 0x2010, 0};
RegistryIdType kBaudRate[] = {0x50A9, 0x202C, 0};

// The register-mapped families restart and answer through other parameters.
bool IsRegisterMapped(RegTypeEnum t) {
    const int v = static_cast<int>(t);
    return (v >= 10 && v <= 15) || v == 18 || v == 19;
}

}  // namespace

Kor3RebootDlg::Kor3RebootDlg(ZentarBaseDoc* doc, QWidget* parent, DWORD deviceId, int seconds, int delayMs)
    : m_doc(doc), m_deviceId(deviceId), m_reconnectLimit(seconds), m_rebootLimit(3 * seconds), m_delayMs(delayMs) {
    m_dlg = new QDialog(parent);
    m_dlg->setWindowTitle("Please Wait...");
    m_dlg->setModal(true);
    auto* layout = new QVBoxLayout(m_dlg);
    char text[128];
    std::snprintf(text, sizeof text, "Please wait while the drive reboots (%d secs)...", seconds);
    m_text = text;
    m_label = new QLabel(QString::fromStdString(m_text), m_dlg);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(
                                 "Please wait while the connection is re-established (timeout in 000 secs)...") + 24);
    layout->addWidget(m_label);
    auto* cancel = new QPushButton("Cancel", m_dlg);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    QObject::connect(cancel, &QPushButton::clicked, m_dlg, [this] { End(IDCANCEL); });
    QObject::connect(m_dlg, &QDialog::rejected, m_dlg, [this] { m_result = m_result == IDOK ? IDOK : IDCANCEL; });
    for (QTimer** t : {&m_countdown, &m_delay, &m_ping}) {
        *t = new QTimer(m_dlg);
        (*t)->setSingleShot(*t != m_countdown);
    }
    QObject::connect(m_countdown, &QTimer::timeout, m_dlg, [this] { OnCountdown(); });
    QObject::connect(m_delay, &QTimer::timeout, m_dlg, [this] { OnDelay(); });
    QObject::connect(m_ping, &QTimer::timeout, m_dlg, [this] { OnPing(); });
}

Kor3RebootDlg::~Kor3RebootDlg() { delete m_dlg.data(); }

int Kor3RebootDlg::DoModal() {
    m_result = IDCANCEL;
    if (!OnInitDialog()) return m_result;
    m_dlg->exec();
    return m_result;
}

int Kor3RebootDlg::Elapsed() const {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start).count());
}

void Kor3RebootDlg::Start(QTimer* timer, int ms) { timer->start(ms); }

void Kor3RebootDlg::End(int result) {
    m_result = result;
    for (QTimer* t : {m_countdown, m_delay, m_ping}) t->stop();
    if (m_dlg->isVisible())
        m_dlg->done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

bool Kor3RebootDlg::OnInitDialog() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[Kor3RebootDlg::OnInitDialog]Start Reboot dialog, Timeouts set at Reconnect=%d seconds and Reboot =%d seconds",
                                   m_reconnectLimit, m_rebootLimit);
    m_state = kStarting;
    IRegistry* reg = m_doc->GetRegistry();
    while (m_doc->IsDriveEnabled()) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[Kor3RebootDlg::OnInitDialog]REBOOT: Testing Enabled - Drive Enabled");
        const int answer = plat::MessageBox(
            "Unable to continue with the reboot while the drive is enabled.\n\nPlease disable the drive to continue.", {},
            MB_RETRYCANCEL | MB_ICONWARNING);
        if (answer == IDCANCEL) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                           "[Kor3RebootDlg::OnInitDialog]REBOOT: Testing Enabled - Drive Enabled - User Aborted");
            plat::MessageBox("Reboot Aborted.", {}, MB_OK | MB_ICONINFORMATION);
            m_result = IDCANCEL;
            return false;
        }
    }
    reg->GetCurrentRegistryType(m_regType);
    TqlVariant one(static_cast<unsigned short>(1));
    if (FAILED(reg->WriteDirect(IsRegisterMapped(m_regType) ? kNvmWarmStart : kWarmStart, one, 1))) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "Disconnecting\n\nProblem: Reboot Failed to Write SysProgram.WarmStart(Device %lu)\n\nSolution: Check "
                      "Connections. Try again",
                      static_cast<unsigned long>(m_deviceId));
        plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
        tqlTraceDlg::PostMsg("[Kor3RebootDlg::OnInitDialog] REBOOT Error: Failed to Write SysProgram.WarmStart");
        m_result = IDCANCEL;
        return false;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[Kor3RebootDlg::OnInitDialog]REBOOT: Sent SysProgram.WarmStart");
    m_format = "Please wait while the connection is re-established (timeout in %d secs)...";
    m_state = kReconnecting;
    m_start = std::chrono::steady_clock::now();
    Start(m_delay, m_delayMs);
    Start(m_countdown, 1000);
    OnCountdown();
    return true;
}

void Kor3RebootDlg::OnCountdown() {
    int countdown = 0;
    switch (m_state) {
        case kReconnecting:
            m_format = "Please wait while the connection is re-established (timeout in %d secs)...";
            countdown = m_reconnectLimit - Elapsed();
            break;
        case kTestReading:
            m_format = "Please wait while the drive reboots (timeout in %d secs)...";
            countdown = m_rebootLimit - Elapsed();
            break;
        case kTimedOut:
            m_format = "We have timed out trying to reboot the drive (timeout in %d secs)...";
            break;
        default:
            break;
    }
    if (countdown < 1) countdown = 0;
    char text[160];
    std::snprintf(text, sizeof text, m_format.c_str(), countdown);
    m_text = text;
    m_label->setText(QString::fromStdString(m_text));
}

void Kor3RebootDlg::Fail(const char* what, int limit) {
    m_state = kTimedOut;
    OnCountdown();
    tqlTraceDlg::PostMsg("[Kor3RebootDlg::OnTimer]REBOOT Error: Timeout - Waiting for module to %s (allowed %d seconds)", what, limit);
    char id[32];
    std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(m_deviceId));
    std::string text = LoadMessageString(14167);
    if (text.empty()) text = "Axis %1\nReboot failed.";
    if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, id);
    AppErrorBox(text.c_str(), 14167);
    End(IDCANCEL);
}

// Reconnects the stream to the device; false when it could not (yet).
static bool Reconnect(ZentarBaseDoc* doc) {
    cBaseStream* s = doc->GetStream();
    if (!s) return false;
    try {
        s->m_open.deviceId = static_cast<WORD>(doc->GetAddress());
        return s->ReconnectStream() == 0;
    } catch (const std::exception& e) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[Kor3RebootDlg::OnTimer] reconnecting - %s", e.what());
        return false;
    }
}

void Kor3RebootDlg::OnDelay() {
    m_delay->stop();
    if (m_reconnectLimit - Elapsed() <= 0) {
        Fail("Connect", m_reconnectLimit);
        return;
    }
    cBaseStream* s = m_doc->GetStream();
    if (s && (s->m_open.method & 0xFF) == StreamOpenRecord::METHOD_TCP) {
        if (!Reconnect(m_doc)) {
            m_state = kReconnecting;
            Start(m_delay, 1000);
            return;
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[Kor3RebootDlg::OnTimer]REBOOT:  TCP Socket is connected after %d seconds",
                                       Elapsed());
    }
    m_state = kTestReading;
    if (m_connectedAt == 0) m_connectedAt = Elapsed();
    Start(m_ping, kPingMs);
}

void Kor3RebootDlg::OnPing() {
    m_ping->stop();
    if (m_connectedAt + m_rebootLimit - Elapsed() <= 0) {
        Fail("reboot", m_rebootLimit);
        return;
    }
    if (!m_doc->IsConnected() && !Reconnect(m_doc)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                       "[Kor3RebootDlg::OnTimer] -PING_MESSAGE_TIMER- reconnect failed, reset the DELAY_PING_TIMER (clock every %d ms)",
                                       1000);
        m_state = kReconnecting;
        Start(m_delay, 1000);
        return;
    }
    if (IStreamIO* io = m_doc->GetStreamIO()) io->ResetQueueCounters();
    TqlVariant v;
    IRegistry* reg = m_doc->GetRegistry();
    if (reg->ReadDirect(IsRegisterMapped(m_regType) ? kBaudRate : kAtVel, v, static_cast<OnlineValueStorageEnum>(0), 0) == S_OK) {
        m_state = kSucceeded;
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[Kor3RebootDlg::OnTimer] REBOOT success! (at %d seconds)", Elapsed());
        End(IDOK);
        return;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                   "[Kor3RebootDlg::OnTimer] -PING_MESSAGE_TIMER- failed to read {Registry dummy parameter}, reset the PING_MESSAGE_TIMER(clock every %d ms)",
                                   kPingMs);
    m_state = kTestReading;
    Start(m_ping, kPingMs);
}
