// "Upload Drive Configuration" (dialog 2100): which drives on the serial bus
// to upload, the addresses typed in or all drives the embedded bus scan
// finds, checked against the scan and the kinds the caller accepts.
#pragma once
#include "drivelink/CDriveScan.h"
#include "drivelink/DevInfo.h"
#include "platform/winmsg.h"

#include <memory>
#include <string>
#include <vector>

class QDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class UploadAllDlg {
public:
    enum { IDD = 2100, IDC_SELECTED = 33504, IDC_ALL = 33505, IDC_ADDRESS = 33506, IDC_FIND = 33507, IDC_DISCONNECT = 33503 };

    UploadAllDlg(const std::vector<DevInfo>& accepted, QWidget* parent);
    // With a scanner of the caller's (tests give one with known records).
    UploadAllDlg(const std::vector<DevInfo>& accepted, QWidget* parent, std::unique_ptr<CDriveScan> scanner);
    ~UploadAllDlg();
    UploadAllDlg(const UploadAllDlg&) = delete;
    UploadAllDlg& operator=(const UploadAllDlg&) = delete;

    int Initialize();
    int DoModal();
    void SetWindowTitle(const char* title);
    int IsAllDrives() const { return m_nRadio == 1 ? 1 : 0; }
    int IsOnlyOneDeviceAttached() const { return m_addresses.size() == 1 ? 1 : 0; }
    void GetAddresses(std::vector<DWORD>* out, int all) const;
    int GetDeviceInfo(DWORD address, DevInfo& out) const;
    void Disconnect();
    void SetAddresses(const std::vector<DWORD>& addresses) { m_addresses = addresses; }

    QDialog* Window() const { return m_dlg; }
    CDriveScan& Scanner() { return *m_scanner; }
    // True when OK ended the dialog.
    bool Accepted() const { return m_accepted; }

    // Handlers.
    void OnInitDialog();
    LRESULT OnScanChange(WPARAM wParam, LPARAM lParam);
    void OnFind();
    void OnSelectedDriveRB();
    void OnAllDrivesRB();
    void OnOK();

private:
    void _Build(QWidget* parent);
    void _UpdateData(bool toControls);
    bool _Refused(const DevInfo& d) const;
    void _ShowNotSupported(DWORD address) const;
    void _SetOk(bool enabled, const char* text);

    std::vector<DWORD> m_addresses;
    std::string m_strAddress;
    int m_nRadio = 1;
    std::string m_strTitle;
    std::unique_ptr<CDriveScan> m_scanner;
    std::vector<DevInfo> m_acceptedKinds;
    int m_bScannerStarted = 0;
    int m_bInitialScanComplete = 0;
    int m_bSelectedClicked = 0;
    bool m_accepted = false;
    QDialog* m_dlg = nullptr;
    QPushButton* m_ok = nullptr;
    QLineEdit* m_edit = nullptr;
    QRadioButton* m_selected = nullptr;
    QRadioButton* m_all = nullptr;
    std::unique_ptr<plat::FunctionWindow> m_notify;
};
