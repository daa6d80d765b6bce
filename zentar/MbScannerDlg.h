// "Modbus tcp scanner" (dialog 3310): the devices the background scanner
// finds on the serial ports and on a range of IP addresses. Device Scanner
// shows it for looking only (DisplayDlg); a document that must choose its
// communication path opens it in single-device mode (GetSingleDevice): the
// scan starts at once and OK returns the chosen device.
#pragma once
#include "zentar/ScanRangeDlg.h"

#include <memory>
#include <string>
#include <vector>

class DevInfo;

class MbScannerDlg : public ScanRangeDlg {
public:
    enum { IDD = 3310 };

    // Clears the show-only filters of the scanner (null: the main frame's).
    explicit MbScannerDlg(QWidget* parent, MbScannerManager* scanner = nullptr);
    ~MbScannerDlg() override;

    // The scanner for looking only: the IP range around the PC's first
    // network adapter (the INI file's range where it sets one).
    static void DisplayDlg(const char* title, MbScannerManager* scanner = nullptr);
    // Single-device choice: scans around ip (exactly ip when singleAddress
    // is set, else its first three bytes and the INI file's D range) and the
    // Modbus id modbusId, showing only devices of filters. OK returns the
    // chosen row's path ("COM..." or an IP address), its Modbus id in
    // modbusId and its device-type word in deviceType; otherwise "" and
    // deviceType 0 (modbusId unchanged).
    static std::string GetSingleDevice(const char* title, const std::string& ip, DWORD& modbusId, int ignoreEthernet,
                                       int singleAddress, const std::vector<std::unique_ptr<DevInfo>>& filters,
                                       DWORD& deviceType, MbScannerManager* scanner = nullptr);

    // Prepares the dialog as GetSingleDevice does, without running it.
    void SetUpSingleDevice(const char* title, const std::string& ip, DWORD modbusId, int ignoreEthernet,
                           int singleAddress, const std::vector<std::unique_ptr<DevInfo>>& filters);
    // Prepares the dialog as DisplayDlg does (the PC's first adapter, the INI range).
    void SetUpDisplay(const char* title);

    void AddFilter(int group, int subgroup, int productId, int option1, int option2, int option3);
    void ClearAllFilters();
    void SetTitle(const char* title) { m_title = title ? title : ""; }

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void Ongo() override;

    // The choice OK made.
    const std::string& GetChosenPath() const { return m_chosenPath; }
    DWORD GetChosenId() const { return m_chosenId; }
    DWORD GetChosenDeviceType() const { return m_chosenDeviceType; }
    BOOL IsSingleDevice() const { return m_singleDevice; }
    const std::string& GetTitle() const { return m_title; }

private:
    BOOL m_singleDevice = FALSE;
    DWORD m_chosenId = 0;
    DWORD m_chosenDeviceType = 0;
    std::string m_chosenPath;
    std::string m_title = "Scanner";
    BOOL m_ignoreEthernet = FALSE;
    BOOL m_singleEthernetAddress = TRUE;
};
