// The question before a download to a device that keeps values in its
// non-volatile memory: use the project's values (OK), copy the device's
// values into the project first (44237), or keep the device's values and
// write them back after the restart (44238). Cancel, Escape and the close
// box choose nothing, so a dismissed question never leads to a write.
#pragma once
#include "platform/gui/QdCommonDlg.h"

class IRegistry;

class NvmDlg : public QdCommonDlg {
public:
    static constexpr UINT kTemplate = 4109;
    static constexpr int kCopyIntoProject = 44237;
    static constexpr int kKeepDeviceValues = 44238;

    explicit NvmDlg(QWidget* parent);

    void SetIRegistry(IRegistry* registry) { m_pRegistry = registry; }
    // ZentarNvm::Choice: 0 none, 1 project values, 2 copy into the project,
    // 3 keep the device's values.
    int GetChoice() const { return m_nChoice; }

    void OnOK() override;
    void OnCancel() override;
    LRESULT FindHelp(WPARAM helpId, LPARAM) override;

private:
    int m_nChoice = 0;
    IRegistry* m_pRegistry = nullptr;
};
