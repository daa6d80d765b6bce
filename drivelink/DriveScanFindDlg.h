// "Available Devices" (dialog 2101): the devices the bus scan found, in a
// list that refreshes itself every second. Devices of kinds the caller does
// not accept are shown greyed and are never returned.
#pragma once
#include "drivelink/CDriveScan.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/GrayListBox.h"

#include <QListWidget>

#include <string>
#include <vector>

class QDialog;
class QTimer;
class QWidget;

class DriveScanFindDlg {
public:
    enum { IDD = 2101, IDC_LIST = 33508 };

    // The list box of the common dialog library.
    using GrayListBox = ::GrayListBox;

    // Whether a device is of one of the accepted kinds (the rule every
    // choice of devices on the bus follows).
    static bool IsAccepted(const std::vector<DevInfo>& accepted, const DevInfo& d);

    DriveScanFindDlg(CDriveScan& scanner, const std::vector<DevInfo>& accepted, QWidget* parent);
    ~DriveScanFindDlg();
    DriveScanFindDlg(const DriveScanFindDlg&) = delete;
    DriveScanFindDlg& operator=(const DriveScanFindDlg&) = delete;

    int Initialize();
    // Runs the modal loop; IDOK or IDCANCEL.
    int DoModal();
    void GetSelections(std::vector<DWORD>* out) const;
    QDialog* Window() const { return m_dlg; }
    GrayListBox* List() { return m_listBox.get(); }

    // Handlers (public so that the window's signals and tests reach them).
    void OnInitDialog();
    void OnTimer();
    void OnOK();

    std::string RowText(const DevInfo& device) const;
    // The middle of a device's row: tab, address, tab, the group and subgroup
    // names (with the option of a group 1 subgroup 2 device), the product name
    // (and " / " and the option of a Kor module), tab.
    static std::string DescriptionColumns(const DevInfo& device);

private:
    void _CollectDevices();
    void _Refresh();

    CDriveScan& m_scanner;
    std::vector<DevInfo> m_accepted;
    std::vector<DevInfo> m_devices;
    std::vector<DWORD> m_selections;
    QDialog* m_dlg = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<GrayListBox> m_listBox;
    int m_ready = 0;
};
