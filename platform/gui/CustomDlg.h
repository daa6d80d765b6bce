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

    explicit CustomDlg(QWidget* parent);
    ~CustomDlg();
    CustomDlg(const CustomDlg&) = delete;
    CustomDlg& operator=(const CustomDlg&) = delete;

    // IDOK or IDCANCEL.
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

private:
    void _Build(QWidget* parent);
    void _Show();

    QPointer<QDialog> m_dlg;
    QLineEdit* m_name = nullptr;
    QListWidget* m_list = nullptr;
    QRadioButton* m_options[4] = {};
    int m_result = IDCANCEL;
};
