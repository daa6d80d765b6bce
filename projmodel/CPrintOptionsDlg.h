// Which of six groups of report sections the project report prints: setup,
// variables, I/O, motion objects, programs and fieldbus. The opener sets
// the six flags (flag n stands for bit n of the container's print options),
// shows the dialog and reads the flags back after OK. For option modules
// the fieldbus box is hidden; it still keeps its flag.
#pragma once
#include "platform/gui/QdCommonDlg.h"

class IRegistry;

class CPrintOptionsDlg : public QdCommonDlg {
public:
    static constexpr UINT kTemplate = 4087;
    static constexpr int kSetup = 44178;
    static constexpr int kVariables = 44179;
    static constexpr int kIo = 44180;
    static constexpr int kMotionObjects = 44181;
    static constexpr int kPrograms = 44182;
    static constexpr int kFieldbus = 44212;
    static constexpr int kSelectAll = 44184;
    static constexpr int kClearAll = 44183;
    // The check box of each print-option bit, bit 0 first.
    static constexpr int kBoxOfBit[6] = {kSetup, kVariables, kIo, kMotionObjects, kPrograms, kFieldbus};

    explicit CPrintOptionsDlg(QWidget* parent);

    void SetXol4(int optionModule) { m_bXol4 = optionModule; }
    void SetIRegistry(IRegistry* registry) { m_pRegistry = registry; }
    // The flags as print-option bits 0-5, and back.
    DWORD GetOptions() const;
    void SetOptions(DWORD options);

    void OnInitDialog() override;
    void OnOK() override;
    void OnSelectAll();
    void OnClearAll();
    LRESULT FindHelp(WPARAM helpId, LPARAM) override;

    BOOL m_bSetup = 1;
    BOOL m_bVariables = 1;
    BOOL m_bIo = 1;
    BOOL m_bMotionObjects = 1;
    BOOL m_bPrograms = 1;
    BOOL m_bFieldbus = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    void SetAll(BOOL value);
    int m_bXol4 = 0;
    IRegistry* m_pRegistry = nullptr;
};
