// The active fault and error dialogs: the text of the device's active fault
// (FaultsDlg) or error (ErrorDlg), re-read every second; the dialog closes
// when it clears or the project goes offline. Its one button, Reset (the
// dialog's OK), resets it on the device (a failed reset is reported and the
// dialog stays open); Escape or the close box close it and leave the fault.
#pragma once
#include "corelib/RegistryEnums.h"
#include "platform/gui/QdCommonDlg.h"

#include <memory>
#include <string>
#include <vector>

class IRegistry;
class QTimer;

class ActiveLogDlg : public QdCommonDlg {
public:
    ~ActiveLogDlg() override;
    void OnInitDialog() override;
    void OnOK() override;
    // The timer's work (also called by tests).
    void OnTimer(UINT id);
    void _SetText(std::string text);
    const std::vector<std::string>& Lines() const { return m_lines; }
    // Whether the init found a text to show (the dialog then runs).
    bool IsShowing() const { return m_showing; }

protected:
    ActiveLogDlg(UINT templateId, IRegistry* registry, QWidget* parent, const RegistryIdType* text,
                 const RegistryIdType* reset, bool resetOnOffline);
    bool ReadText(std::string& text);
    // Reads the text and shows it; false when the dialog ended (a failed
    // read, or the text has cleared).
    bool ShowText();

    IRegistry* m_pRegistry;
    const RegistryIdType* m_text;
    const RegistryIdType* m_reset;
    bool m_resetOnOffline;
    std::string m_last;
    std::vector<std::string> m_lines;
    std::unique_ptr<QTimer> m_timer;
    bool m_showing = false;
};

class FaultsDlg : public ActiveLogDlg {
public:
    static constexpr UINT IDD = 4081;
    FaultsDlg(IRegistry* registry, QWidget* parent);
    // The device family's help file becomes the program's.
    LRESULT FindHelp(WPARAM, LPARAM) override;
};

class ErrorDlg : public ActiveLogDlg {
public:
    static constexpr UINT IDD = 4160;
    // The option modules' help file (string 14537 of the shared table).
    static constexpr UINT kHelpFileName = 14537;
    ErrorDlg(IRegistry* registry, QWidget* parent);
    // The option modules' help file becomes the program's.
    LRESULT FindHelp(WPARAM, LPARAM) override;
};
