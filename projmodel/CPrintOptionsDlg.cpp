/*
 * Carries six print flags between check boxes, members and a bit mask. GetOptions and SetOptions
 * list the flags in the same bit order, so a mask they exchange keeps its meaning, while
 * DoDataExchange ties each flag to its control. Both buttons go through SetAll.
 */
#include "projmodel/CPrintOptionsDlg.h"

#include "corelib/IRegistry.h"
#include "platform/gui/dialogbuilder.h"

#include <QWidget>

CPrintOptionsDlg::CPrintOptionsDlg(QWidget* parent) : QdCommonDlg(kTemplate, parent, "Kor3RZ") {
    HookButton(kSelectAll, [this] { OnSelectAll(); });
    HookButton(kClearAll, [this] { OnClearAll(); });
}

void CPrintOptionsDlg::DoDataExchange(CDataExchange* dx) {
    plat::DDX_Check(dx, kSetup, m_bSetup);
    plat::DDX_Check(dx, kIo, m_bIo);
    plat::DDX_Check(dx, kPrograms, m_bPrograms);
    plat::DDX_Check(dx, kMotionObjects, m_bMotionObjects);
    plat::DDX_Check(dx, kVariables, m_bVariables);
    plat::DDX_Check(dx, kFieldbus, m_bFieldbus);
}

DWORD CPrintOptionsDlg::GetOptions() const {
    // The array position is the bit number: with just setup and I/O set, bits 0 and 2 give 5.
    const BOOL flags[6] = {m_bSetup, m_bVariables, m_bIo, m_bMotionObjects, m_bPrograms, m_bFieldbus};
    DWORD options = 0;
    for (int bit = 0; bit < 6; ++bit)
        if (flags[bit]) options |= 1u << bit;
    return options;
}

void CPrintOptionsDlg::SetOptions(DWORD options) {
    BOOL* flags[6] = {&m_bSetup, &m_bVariables, &m_bIo, &m_bMotionObjects, &m_bPrograms, &m_bFieldbus};
    // Bits above 5 are dropped: 255 sets all six flags and reads back as 63.
    for (int bit = 0; bit < 6; ++bit) *flags[bit] = (options >> bit) & 1u ? 1 : 0;
}

void CPrintOptionsDlg::OnInitDialog() {
    if (m_bXol4)
        if (QWidget* box = plat::FindControl(Window(), kFieldbus)) box->hide();
    QdCommonDlg::OnInitDialog();
}

void CPrintOptionsDlg::OnOK() { QdCommonDlg::OnOK(); }

void CPrintOptionsDlg::SetAll(BOOL value) {
    m_bSetup = m_bVariables = m_bIo = m_bMotionObjects = m_bPrograms = m_bFieldbus = value;
    // FALSE copies members to boxes; without it the boxes would keep showing their old state.
    UpdateData(FALSE);
}

void CPrintOptionsDlg::OnSelectAll() { SetAll(1); }
void CPrintOptionsDlg::OnClearAll() { SetAll(0); }

LRESULT CPrintOptionsDlg::FindHelp(WPARAM, LPARAM) {
    if (m_pRegistry) {
        std::string scratch;
        m_pRegistry->SetHelpFile(scratch);
    }
    return 1;
}
