// The general options of the device documents (command 16852): whether the
// advanced setup views are shown, kept in the INI file as
// [Application] ShowAdvanceTab.
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

class CGeneralOptionsDlg : public QdCommonDlgWithKorBaseHelp {
public:
    static constexpr UINT IDD = 3295;
    static constexpr int IDC_SHOW_ADVANCE_TAB = 44194;

    explicit CGeneralOptionsDlg(QWidget* parent);

    // Reads the INI value into the check box.
    void OnInitDialog() override;
    // Writes the check box to the INI file; Cancel writes nothing.
    void OnOK() override;

    int m_showAdvanceTab = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
