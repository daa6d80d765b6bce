// The choice of how a project motor that differs from the motor-file entry
// of the same name is kept: as a new entry under another name, over the
// existing entry, by using the existing entry, or without the motor files.
#pragma once
#include "platform/wintypes.h"

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

class QDialog;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QWidget;

class CustomDlg {
public:
    enum Option { kCreateNew = 0, kOverwrite = 1, kUseExisting = 2, kNoMotorFiles = 3 };

    // The window is built when it is first shown: while a message-box
    // answerer is installed (tests, batch runs) DoModal asks the answerer
    // instead and no window is made.
    explicit CustomDlg(QWidget* parent);
    ~CustomDlg();
    CustomDlg(const CustomDlg&) = delete;
    CustomDlg& operator=(const CustomDlg&) = delete;

    // IDOK or IDCANCEL. Cancel leaves the option -1 (none of the four).
    int DoModal();
    // The OK button: a new entry needs a name that no motor has yet.
    void OnOK();

    std::vector<std::string> m_motorNames;   // motors already in the files
    std::string m_strMessage;
    std::string m_strWarning;
    std::string m_strMotorName;              // in: the project motor; out: the name to keep it under
    BOOL m_bAllowOverwrite = TRUE;           // offers "overwrite the existing entry"
    BOOL m_bAllowUseExisting = TRUE;         // offers "use the existing entry"
    std::vector<std::string> m_differences;  // parameter names that differ
    int m_nOption = kCreateNew;

    QDialog* Window() const { return m_dlg; }

    // The option texts, in option order.
    static const char* OptionText(int option);

private:
    void _Build(QWidget* parent);
    void _Show();
    int _Ask();
    // Why a choice can't be taken; empty when it can.
    std::string _Refusal(int option, const std::string& name) const;

    QWidget* m_parent;
    QPointer<QDialog> m_dlg;
    QLineEdit* m_name = nullptr;
    QListWidget* m_list = nullptr;
    QRadioButton* m_options[4] = {};
    int m_result = IDCANCEL;
};
