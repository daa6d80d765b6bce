/*
 * Shows how far a run of file transfers has got and turns each transfer's outcome into a state
 * that can be polled. BeginImage sets the state to 1 and starts a wait timer; once the transport
 * reports a running transfer of known size, that timer hands over to two periodic ones, for the
 * bars and for the time estimate. When the transport no longer runs, _Update picks the result, and
 * a last timer publishes it after a pause. The estimate works from the overall bar's unscaled
 * position.
 */
#include "drivelink/CTransferProgress2.h"

#include "drivelink/cKor3Transport.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/resmodule.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <cstdio>

void CScaledProgressBar::Reset() {
    m_total = 100;
    m_pos = m_prevPos = 0;
    _Apply();
}

void CScaledProgressBar::SetTotal(DWORD total) {
    m_total = total;
    m_pos = m_prevPos = 0;
    // The limit keeps the range within 16 bits here: 655350 / 10 is 65535, the largest 16-bit
    // value, while 655351 switches to scale 100 and gives 6553.
    m_scale = total < 655351 ? 10 : 100;
    _Apply();
}

void CScaledProgressBar::SetScale(DWORD scale) {
    m_scale = scale ? scale : 1;
    _Apply();
}

void CScaledProgressBar::SetPos(DWORD pos) {
    m_prevPos = m_pos;
    m_pos = pos;
    _Apply();
}

void CScaledProgressBar::_Apply() {
    if (!m_bar) return;
    const int range = static_cast<int>(m_total / m_scale);
    m_bar->setRange(0, range);
    // Both divisions drop the remainder: 1234 of 5000 at scale 10 shows as 123 of 500. A position
    // beyond the total shows as a full bar.
    m_bar->setValue(std::min(range, static_cast<int>(m_pos / m_scale)));
}

CTransferProgress2::CTransferProgress2(cKor3Transport* transport, QWidget* parent)
    : CTransferProgress2(transport, parent, Periods()) {}

CTransferProgress2::CTransferProgress2(cKor3Transport* transport, QWidget* parent, const Periods& periods)
    : m_transport(transport) {
    auto module = plat::ResModule::Load("Drivelink");
    const std::vector<BYTE>* data = module ? module->Find(plat::RT_DIALOG, IDD) : nullptr;
    auto tmpl = data ? plat::DecodeDialogTemplate(data->data(), data->size()) : std::nullopt;
    if (!tmpl) return;
    m_dlg = plat::CreateDialogFromTemplate(*tmpl, parent);
    m_dlg->setModal(false);
    m_imageText = qobject_cast<QLabel*>(plat::FindControl(m_dlg, 30004));
    m_timeText = qobject_cast<QLabel*>(plat::FindControl(m_dlg, 30001));
    m_image.Attach(qobject_cast<QProgressBar*>(plat::FindControl(m_dlg, 30000)));
    m_overall.Attach(qobject_cast<QProgressBar*>(plat::FindControl(m_dlg, 30003)));
    if (auto* abort = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, 30002)))
        QObject::connect(abort, &QAbstractButton::clicked, m_dlg, [this] { OnAbort(); });
    // The order must follow the enum values, since _Timer finds the slot as id - kTimerEstimate:
    // 2003 - 2001 gives slot 2.
    const int ids[4] = {kTimerEstimate, kTimerProgress, kTimerImageEnd, kTimerWaitStart};
    const int intervals[4] = {periods.estimateMs, periods.progressMs, periods.imageEndMs, periods.waitStartMs};
    for (int i = 0; i < 4; ++i) {
        m_timers[i] = new QTimer(m_dlg);
        m_timers[i]->setInterval(intervals[i]);
        const int id = ids[i];
        QObject::connect(m_timers[i], &QTimer::timeout, m_dlg, [this, id] { _OnTimer(id); });
    }
    // Initial dialog: both bars reset, scale 10.
    m_image.Reset();
    m_image.SetScale(10);
    m_overall.Reset();
    m_overall.SetScale(10);
}

CTransferProgress2::~CTransferProgress2() { delete m_dlg; }

QTimer* CTransferProgress2::_Timer(int id) const {
    int i = id - kTimerEstimate;
    return i >= 0 && i < 4 ? m_timers[i] : nullptr;
}
void CTransferProgress2::_Start(int id) {
    if (QTimer* t = _Timer(id)) t->start();
}
void CTransferProgress2::_Stop(int id) {
    if (QTimer* t = _Timer(id)) t->stop();
}
bool CTransferProgress2::IsTimerRunning(int id) const {
    QTimer* t = _Timer(id);
    return t && t->isActive();
}

void CTransferProgress2::BeginImage() {
    m_state = 1;
    m_result = 1;
    m_image.Reset();
    // Counted down at the start, so during the last image it is already 0, which is what the
    // kTimerImageEnd step tests before it stops the estimate.
    --m_imagesLeft;
    _Start(kTimerWaitStart);
}

void CTransferProgress2::SetMessage(const std::string& text) {
    if (m_imageText) m_imageText->setText(QString::fromLatin1(text.c_str()));
}

std::string CTransferProgress2::TimeText() const {
    return m_timeText ? m_timeText->text().toStdString() : std::string();
}

void CTransferProgress2::_OnTimer(int id) {
    DWORD done = 0, total = 0;
    switch (id) {
        case kTimerWaitStart: {
            _Stop(kTimerWaitStart);
            m_running = m_transport->GetTransferStatus(done, total);
            if (m_running && total != 0) {
                m_image.SetTotal(total);
                _Update(done, total);
                // Set once for the whole run: later images keep the first start time, which
                // matches the overall bar's byte count.
                if (!m_timing) {
                    m_timing = true;
                    m_started = std::chrono::steady_clock::now();
                }
                _Start(kTimerEstimate);
                _Start(kTimerProgress);
            } else if (m_running || !m_transport->IsTransferOver()) {
                // Not begun yet (or its size is not known yet): look again.
                _Start(kTimerWaitStart);
            } else {
                // Over before this timer first looked (a rejected open, say):
                // end the image now so that the caller's wait ends.
                _Update(done, total);
            }
            break;
        }
        case kTimerProgress:
            m_running = m_transport->GetTransferStatus(done, total);
            _Update(done, total);
            break;
        case kTimerEstimate: {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started);
            const std::string text = EstimateText(m_overall.Pos(), m_overall.Total(), static_cast<DWORD>(elapsed.count()));
            if (m_timeText) m_timeText->setText(QString::fromLatin1(text.c_str()));
            break;
        }
        case kTimerImageEnd:
            _Stop(kTimerProgress);
            _Stop(kTimerImageEnd);
            if (m_imagesLeft <= 0) _Stop(kTimerEstimate);
            // GetState() returns 1 until this point, then 0 for a finished transfer or -2 for an
            // aborted or failed one.
            m_state = m_result;
            break;
        default:
            break;
    }
}

std::string CTransferProgress2::EstimateText(DWORD done, DWORD total, DWORD elapsedMs) {
    if (total == 0) return "Time remaining:  ???";
    // The product is 64 bits wide because done * 1000 passes 32 bits at about 4.3 MB. With 50000
    // of 200000 bytes in 10000 ms the rate is 5000 B/s and the rest takes 150000 / 5000 = 30 s. A
    // rate of 0 prints 0m 0s instead of dividing by zero.
    const uint64_t rate = elapsedMs > 0 ? uint64_t(done) * 1000 / elapsedMs : 0;
    const uint64_t remaining = rate > 0 && total > done ? (total - done) / rate : 0;
    char buf[128];
    std::snprintf(buf, sizeof buf, "Time remaining: %dm %ds (%d B/s)", static_cast<int>(remaining / 60),
                  static_cast<int>(remaining % 60), static_cast<int>(rate));
    return buf;
}

void CTransferProgress2::_Update(DWORD done, DWORD total) {
    if (m_running) {
        if (done != 0) {
            m_image.SetPos(done);
            // The overall bar moves by the image's last step only: an image going from 3000 to
            // 5000 adds 2000.
            m_overall.Advance(m_image.Delta());
        }
        return;
    }
    // Stopped before a message box can open, so no further progress tick reports the same end
    // again.
    _Stop(kTimerProgress);
    // A finished transfer is recognised by done being above total. This is tested before
    // m_aborted, so an abort confirmed too late does not turn a finished transfer into a failed
    // one.
    if (done > total) {
        m_result = 0;
    } else if (m_aborted) {
        plat::MessageBox("The transfer was aborted by the user", "Transfer Aborted", MB_OK | MB_ICONERROR, 0, m_dlg);
        m_result = -2;
    } else {
        plat::MessageBox("The transfer generated an unhandled error ", "Transfer Aborted", MB_OK | MB_ICONERROR, 0, m_dlg);
        m_result = -2;
    }
    _Start(kTimerImageEnd);
    m_image.SetPos(m_image.Total());
}

void CTransferProgress2::OnAbort() {
    if (plat::MessageBox("Do you want to abort this transfer?", "Abort transfer", MB_YESNO | MB_ICONWARNING, 0, m_dlg) !=
        IDYES)
        return;
    // Set before the stop, so that the end it causes is reported as an abort. Hiding the window
    // leaves the timers running, and they still bring m_state to its final value.
    m_aborted = 1;
    m_transport->StopTransfer();
    if (m_dlg) m_dlg->hide();
}
