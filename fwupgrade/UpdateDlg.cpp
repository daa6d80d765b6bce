/*
 * Shows the progress of an upgrade in a window that stays open while the caller works. The caller
 * gives the totals, sets a range and starts the timer, then reports progress through Step, which
 * derives the percentage, the elapsed time and the remaining time from the shared counters.
 * SetRange begins a new bar and EndProgress hides it. Cancelling only sets a flag, so the caller
 * stays in charge of stopping.
 */
#include "fwupgrade/UpdateDlg.h"

#include "platform/gui/dialogbuilder.h"
#include "trace/Utils.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

#include <cstdio>

namespace {
std::string Format(const char* format, unsigned long a, unsigned long b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}
}  // namespace

UpdateDlg::UpdateDlg(QWidget* owner, int) : QdCommonDlgWithKorBaseHelp(IDD, owner, "Fwupgrade") {
    // The texts are set before the window is shown. Called from a constructor, this runs the
    // version of this class even if a derived class overrides it.
    OnInitDialog();
    if (Window()) {
        Window()->setModal(false);
        Window()->show();
    }
}

UpdateDlg::~UpdateDlg() = default;

void UpdateDlg::OnInitDialog() {
    if (auto* bar = qobject_cast<QProgressBar*>(plat::FindControl(Window(), IDC_BAR))) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->show();
    }
    _SetText(IDC_ADDRESS, "Address...");
    _SetText(IDC_CURRENT, "Current : ...");
    _SetText(IDC_REMAIN, "Remain :     0 : 00");
    _SetText(IDC_EXPIRED, "Expired :     0 : 00");
}

// A control that is missing or is not a label is passed over silently.
void UpdateDlg::_SetText(int id, const std::string& text) {
    if (auto* l = qobject_cast<QLabel*>(plat::FindControl(Window(), id))) l->setText(QString::fromLatin1(text.c_str()));
}

std::string UpdateDlg::Text(int id) const {
    auto* l = qobject_cast<QLabel*>(plat::FindControl(Window(), id));
    return l ? l->text().toStdString() : std::string();
}

void UpdateDlg::SetStatusText(const std::string& text) {
    m_strStatus = text;
    _SetText(IDC_STATUS, text);
}

void UpdateDlg::SetCurrentDevice(int number, WORD address, const std::string& axisName) {
    _SetText(IDC_CURRENT, address == 0 ? std::string("Current : All") : Format("Current : %3lu", number));
    _SetText(IDC_ADDRESS, Format("Address %lu\n", address) + axisName);
}

void UpdateDlg::SetTotals(DWORD bytes, WORD sectors, int devices) {
    // A word is two bytes; an odd last byte is not counted.
    m_nTotalWords = bytes / 2;
    m_nTotalSectors = sectors;
    _SetText(IDC_TOTAL_WORDS, Format("%8lu", m_nTotalWords));
    _SetText(IDC_TOTAL_SECTORS, Format("%8lu", m_nTotalSectors));
    _SetText(IDC_TOTAL, Format("Total    : %3lu", devices));
    // The first estimate: 5 ms a word.
    const unsigned long ms = m_nTotalWords * 5ul;
    // 65536 words give 327680 ms, shown as 5 : 27.
    _SetText(IDC_REMAIN, Format("Remain : %5lu : %02lu", ms / 60000, (ms / 1000) % 60));
}

void UpdateDlg::SetRange(int32_t range, BOOL resetCounts) {
    m_nCount = 0;
    m_nRange = range;
    // Without the reset, the sector and word counts run on over several ranges, while the bar
    // starts again for each.
    if (resetCounts == 1) m_nDoneSectors = 0, m_nDoneWords = 0;
    if (range > 0) {
        // Step only ever raises the percentage, so a new bar would stand still without this.
        m_nPercent = 0;
        if (auto* bar = qobject_cast<QProgressBar*>(plat::FindControl(Window(), IDC_BAR))) bar->setValue(0), bar->show();
        _SetText(IDC_PERCENT, "   0%");
    }
}

void UpdateDlg::StartTimer() {
    m_nLastSecond = 0;
    m_nStartTick = GetSystemTick();
}

void UpdateDlg::Step(int32_t count, BOOL sectorDone) {
    m_nCount += count;
    // Without a positive range there is no percentage: the bare count is shown, and the division
    // below is avoided.
    if (m_nRange <= 0) {
        _SetText(IDC_PERCENT, Format("%ld", static_cast<unsigned long>(m_nCount)));
    } else {
        // The product is taken in 64 bits because a count above about 21 million times 100 would
        // overflow 32. The result is rounded down: 3 of 8 gives 37.
        const WORD percent = static_cast<WORD>(std::min<int64_t>(int64_t(m_nCount) * 100 / m_nRange, 100));
        if (percent > m_nPercent) {
            // Never backwards, never past 100.
            m_nPercent = percent;
            if (auto* bar = qobject_cast<QProgressBar*>(plat::FindControl(Window(), IDC_BAR))) bar->setValue(percent);
            char text[16];
            std::snprintf(text, sizeof text, "%4.0f%%", static_cast<double>(percent));
            _SetText(IDC_PERCENT, text);
        }
    }
    if (sectorDone == 1) {
        ++m_nStepsSinceEstimate;
        ++m_nDoneSectors;
        m_nDoneWords += m_nWordsPerStep;
        const DWORD elapsed = GetSystemTick() - m_nStartTick;
        // The times are rewritten at most once for each new second, and not at all during the
        // first.
        if (elapsed / 1000 != 0 && elapsed / 1000 != m_nLastSecond) {
            m_nLastSecond = elapsed / 1000;
            _SetText(IDC_EXPIRED, Format("Expired : %5lu : %02lu", elapsed / 60000, (elapsed / 1000) % 60));
            // A new estimate waits for at least five finished steps since the last one, which
            // steadies it; the second condition prevents a division by zero.
            if (m_nStepsSinceEstimate > 4 && m_nDoneWords > 0) {
                m_nStepsSinceEstimate = 0;
                const DWORD left = m_nTotalWords > m_nDoneWords ? m_nTotalWords - m_nDoneWords : 0;
                // Assumes the average speed so far: 4000 of 10000 words in 20 seconds leave 6000 *
                // 20 / 4000 = 30 seconds.
                const unsigned long seconds = static_cast<unsigned long>(uint64_t(left) * (elapsed / 1000) / m_nDoneWords);
                _SetText(IDC_REMAIN, Format("Remain : %5lu : %02lu", seconds / 60, seconds % 60));
            }
        }
        _SetText(IDC_DONE_SECTORS, Format("%8lu", m_nDoneSectors));
        _SetText(IDC_DONE_WORDS, Format("%8lu", m_nDoneWords));
    }
    ProcessIdle();
}

void UpdateDlg::EndProgress() {
    m_nPercent = 0;
    if (auto* bar = qobject_cast<QProgressBar*>(plat::FindControl(Window(), IDC_BAR))) bar->hide();
    _SetText(IDC_PERCENT, "");
}

void UpdateDlg::OnCancel() {
    // Only noted: the caller sees it at its next poll and closes the window.
    m_bCancel = TRUE;
}
