// The dialog in which the user sets how the rising and the falling edge of
// a wire's source act on its destination: the low four bits of the wire
// type (0x8 rising edge acts, 0x2 it sets high; 0x4 falling edge acts, 0x1
// it sets high). Two presets: "Active On" (type 14) and "Active Off" (13).
// The caller sets m_nWireType before DoModal and reads it after OK.
#pragma once
#include "corelib/IRegistry.h"
#include "platform/gui/QdCommonDlg.h"

#include <cstdint>
#include <string>

class QAbstractButton;

class CDlgWireProperties : public QdCommonDlg {
public:
    enum {
        IDD = 4013,
        IDC_RISE_HIGH = 44014,
        IDC_RISE_LOW = 44015,
        IDC_FALL_HIGH = 44016,
        IDC_FALL_LOW = 44017,
        IDC_ACTIVE_ON = 44018,
        IDC_ACTIVE_OFF = 44019,
        IDC_WHEN_HIGH = 44029,
        IDC_WHEN_LOW = 44030,
        IDC_TURN_RISE = 44031,
        IDC_TURN_FALL = 44032,
    };
    static constexpr UINT kAfterShown = WM_USER + 1;

    CDlgWireProperties(QWidget* parent, IRegistry* registry);

    // Sets the four edge checks from m_nWireType and derives the presets.
    void _SetChecksFromWireType();
    void SetWireNames(const std::string& source, const std::string& destination);
    void OnInitDialog() override;
    LRESULT FindHelp(WPARAM helpId, LPARAM) override;
    int GetPresetMode() const { return m_nPresetMode; }

    uint16_t m_nWireType = 0;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void _UpdateFromChecks();
    void OnClick(int id);
    void ApplyPreset(bool on);
    QAbstractButton* Check(int id) const;
    bool IsChecked(int id) const;
    void SetCheck(int id, bool checked);

    int m_nPresetMode = 2;  // 0 "Active On", 1 "Active Off", 2 any other combination
    std::string m_strSource;
    std::string m_strDestination;
    IRegistry* m_pRegistry = nullptr;
};
