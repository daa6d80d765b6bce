/*
 * Records the user's answer in m_nChoice before the dialog closes, for the opener to read
 * afterwards.
 */
#include "projmodel/NvmDlg.h"

#include "corelib/IRegistry.h"

#include <string>

NvmDlg::NvmDlg(QWidget* parent) : QdCommonDlg(kTemplate, parent, "Kor3RZ") {
    HookButton(kCopyIntoProject, [this] {
        m_nChoice = 2;
        // Ends with IDCANCEL although a choice was made, so the opener must go by GetChoice, not
        // the dialog result.
        EndDialog(IDCANCEL);
    });
    HookButton(kKeepDeviceValues, [this] {
        m_nChoice = 3;
        EndDialog(IDCANCEL);
    });
}

void NvmDlg::OnOK() {
    m_nChoice = 1;
    QdCommonDlg::OnOK();
}

void NvmDlg::OnCancel() {
    m_nChoice = 0;
    QdCommonDlg::OnCancel();
}

LRESULT NvmDlg::FindHelp(WPARAM, LPARAM) {
    if (m_pRegistry) {
        std::string scratch;
        m_pRegistry->SetHelpFile(scratch);
    }
    return 1;
}
