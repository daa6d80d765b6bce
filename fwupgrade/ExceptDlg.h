// "Flash Exception" (dialog 2403): shows why a device failed during an
// upgrade and lets the user abort this device ("&Abort", result 2) or the
// whole upgrade ("Abort A&ll", result 1). Closing it otherwise (Esc, the
// close box) counts as Abort.
//
// While a message-box answerer is installed (tests, batch runs) the dialog is
// not shown: the answerer gets the text with caption "Flash Exception" and
// type MB_YESNO | MB_ICONEXCLAMATION; IDYES stands for "Abort A&ll", any
// other answer for "&Abort".
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include <string>

class ExceptDlg : public QdCommonDlgWithKorBaseHelp {
public:
    enum { IDD = 2403, IDC_PICTURE = 35040, IDC_ABORT_ALL = 35037, IDC_ABORT = 35036, IDC_TEXT = 35038 };
    enum { kAbortAll = 1, kAbort = 2 };

    ExceptDlg(const char* text, UINT solutionId, QWidget* parent);
    ExceptDlg(UINT textId, UINT solutionId, QWidget* parent);

    int DoModal();
    int GetResult() const { return m_nResult; }
    // The whole text shown: the problem, a blank line, "Possible Solution:" and the solution.
    const std::string& GetText() const { return m_strText; }

    void OnInitDialog() override;
    void OnCancel() override;

private:
    void _Init(const std::string& text, UINT solutionId);

    std::string m_strText;
    int m_nResult = kAbort;
};
