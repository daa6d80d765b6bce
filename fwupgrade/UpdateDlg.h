// "Updating Device" (dialog 2402): the modeless progress window of the
// tree-view flash dialog: the device being worked on, the current step, the
// words and sectors to send and sent, a percentage bar, the time spent and an
// estimate of the time left, and Cancel, which the upgrade loop polls. Each
// progress step lets one waiting message of the thread through, so the
// window stays responsive while the caller's loop runs.
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include <string>

class UpdateDlg : public QdCommonDlgWithKorBaseHelp {
public:
    enum {
        IDD = 2402, IDC_STATUS = 35027, IDC_CURRENT = 35016, IDC_ADDRESS = 35017, IDC_TOTAL = 35019,
        IDC_TOTAL_WORDS = 35020, IDC_TOTAL_SECTORS = 35021, IDC_DONE_WORDS = 35023, IDC_DONE_SECTORS = 35022,
        IDC_REMAIN = 35024, IDC_EXPIRED = 35025, IDC_BAR = 35018, IDC_PERCENT = 35026,
    };

    UpdateDlg(QWidget* owner, int devices);
    ~UpdateDlg() override;

    void SetStatusText(const std::string& text);
    void SetCurrentDevice(int number, WORD address, const std::string& axisName);
    void SetTotals(DWORD bytes, WORD sectors, int devices);
    void SetRange(int32_t range, BOOL resetCounts);
    void SetWordsPerStep(WORD words) { m_nWordsPerStep = words; }
    void StartTimer();
    void Step(int32_t count, BOOL sectorDone);
    void EndProgress();
    BOOL IsCancelled() const { return m_bCancel; }
    void OnCancel() override;
    void OnInitDialog() override;

    // What the window shows, for tests.
    std::string Text(int id) const;
    int Percent() const { return m_nPercent; }

private:
    void _SetText(int id, const std::string& text);

    BOOL m_bCancel = FALSE;
    std::string m_strStatus;
    DWORD m_nTotalWords = 0, m_nDoneWords = 0;
    WORD m_nTotalSectors = 0, m_nDoneSectors = 0, m_nWordsPerStep = 0;
    int32_t m_nRange = 0, m_nCount = 0;
    WORD m_nPercent = 0;
    DWORD m_nStartTick = 0;
    DWORD m_nLastSecond = 0;
    int m_nStepsSinceEstimate = 0;
};
