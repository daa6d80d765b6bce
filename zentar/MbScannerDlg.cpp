/*
 * Runs a scan for drives over Modbus ids and IP addresses and, in single-device mode, hands back
 * the row chosen. Ranges and filters must be set before DoModal, because OnInitDialog starts a
 * single device's scan at once. Ongo is the switch that starts or stops a scan, with m_scanning
 * telling which comes next; OnOK stops through it, while OnCancel and the destructor stop the
 * scanner directly. The filters live in the scanner, not in the dialog, so the constructor clears
 * what an earlier dialog left there.
 */
#include "zentar/MbScannerDlg.h"

#include "drivelink/DevInfo.h"
#include "netbus/MbDeviceIds.h"
#include "netbus/MbScannerManager.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "zentar/ZentarBaseDoc.h"

#include <QDialog>

#include <cstdlib>

namespace {

std::string IniFile() {
    std::string ini;
    GetINIFileName(ini);
    return ini;
}

// An INI value of the scanner's range; outside 1-254 it becomes fallback.
int RangeKey(const char* key, int defaultValue, int fallback) {
    // Both ends are valid: 1 and 254 are kept, while 0, 255 or a negative value gives fallback.
    const int v = static_cast<int>(GetPrivateProfileLong("Scanner", key, defaultValue, IniFile().c_str()));
    return v < 1 || v > 254 ? fallback : v;
}

// The serial ports that projects online hold, each with the project: the
// scanner cannot look for drives there.
std::string HeldPortsText() {
    // Stays empty without an application object or when no project holds a port. Documents of
    // other classes drop out at the cast, and a port of 0 or less counts as none held.
    std::string held;
    if (CWinApp* app = CWinApp::Get())
        for (const auto& t : app->GetTemplates())
            for (CDocument* d : t->GetDocuments())
                if (auto* doc = dynamic_cast<ZentarBaseDoc*>(d))
                    if (const int port = doc->HeldComPort(); port > 0)
                        held += "COM" + std::to_string(port) + " is in use by the project " + doc->GetTitle() +
                                ", which is online: the scanner cannot look for drives on it.\n";
    return held;
}

}  // namespace

MbScannerDlg::MbScannerDlg(QWidget* parent, MbScannerManager* scanner) : ScanRangeDlg(IDD, parent, scanner) {
    GetScanner().ClearAllFilters();
}

MbScannerDlg::~MbScannerDlg() {
    // A dialog that never closed still leaves no scan behind.
    if (m_scanning) GetScanner().Stop();
}

void MbScannerDlg::SetUpDisplay(const char* title) {
    _ReadIpRange();
    _ReadModbusRange();
    SetTitle(title);
}

void MbScannerDlg::DisplayDlg(const char* title, MbScannerManager* scanner) {
    MbScannerDlg dlg(nullptr, scanner);
    dlg.SetUpDisplay(title);
    dlg.DoModal();
}

void MbScannerDlg::SetUpSingleDevice(const char* title, const std::string& ip, DWORD modbusId, int ignoreEthernet,
                                     int singleAddress, const std::vector<std::unique_ptr<DevInfo>>& filters) {
    // Ongo tests this flag too: the D range of a single address is not written to the INI file.
    m_singleEthernetAddress = singleAddress ? TRUE : FALSE;
    BYTE a = 0, b = 0, c = 0, d = 0;
    StringAddressToByte(ip.c_str(), a, b, c, d);
    // Start and end share the C byte, so the scan stays within one block of hosts. For a device at
    // a.b.c.20 with the default keys it covers a.b.c.1 to a.b.c.254, or just a.b.c.20 when
    // singleAddress is set.
    m_startA = a, m_startB = b, m_startC = c, m_endC = c;
    if (singleAddress) {
        m_startD = m_endD = d;
    } else {
        m_startD = RangeKey("EthStartAddrD", 1, 1);
        m_endD = RangeKey("EthEndAddrD", 254, 254);
    }
    // Only the project's Modbus id is scanned; a project without a valid
    // one (0 is the broadcast address) scans the usual range.
    if (MbIsValidUnitId(static_cast<int>(modbusId)))
        m_mbStart = m_mbEnd = static_cast<int>(modbusId);
    else
        _ReadModbusRange();
    m_singleDevice = TRUE;
    SetTitle(title);
    // Added on top of the filters already in the scanner. The constructor has emptied those, so a
    // fresh dialog shows just these kinds; null entries are skipped.
    for (const auto& f : filters)
        if (f)
            AddFilter(f->GetProductGroup(), f->GetProductSubGroup(), f->GetProductID(), f->GetOption1ID(),
                      f->GetOption2ID(), f->GetOption3ID());
    m_ignoreEthernet = ignoreEthernet ? TRUE : FALSE;
}

std::string MbScannerDlg::GetSingleDevice(const char* title, const std::string& ip, DWORD& modbusId, int ignoreEthernet,
                                          int singleAddress, const std::vector<std::unique_ptr<DevInfo>>& filters,
                                          DWORD& deviceType, MbScannerManager* scanner) {
    MbScannerDlg dlg(nullptr, scanner);
    dlg.SetUpSingleDevice(title, ip, modbusId, ignoreEthernet, singleAddress, filters);
    if (dlg.DoModal() == IDOK) {
        modbusId = dlg.m_chosenId;
        deviceType = dlg.m_chosenDeviceType;
        return dlg.m_chosenPath;
    }
    deviceType = 0;
    return {};
}

void MbScannerDlg::AddFilter(int group, int subgroup, int productId, int option1, int option2, int option3) {
    GetScanner().AddFilter(group, subgroup, productId, option1, option2, option3);
}

void MbScannerDlg::ClearAllFilters() { GetScanner().ClearAllFilters(); }

void MbScannerDlg::OnInitDialog() {
    ScanRangeDlg::OnInitDialog();
    _UpdateControls();
    if (m_singleDevice) {
        // OnOK takes the first selected row only, so the user must not be able to mark several.
        if (m_list) m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Ongo is a toggle: with no scan running it starts one, using the ranges SetUpSingleDevice
        // left.
        Ongo();
    }
    if (QDialog* dlg = Window()) dlg->setWindowTitle(QString::fromStdString(m_title));
    // The address fields disappear when Ethernet is ignored. Outside single-device mode
    // m_ignoreEthernet stays FALSE, so they are shown.
    for (int id : {IDC_START_A, IDC_START_B, IDC_START_C, IDC_START_D, IDC_END_A, IDC_END_B, IDC_END_C, IDC_END_D,
                   IDC_START_LABEL, IDC_END_LABEL, IDC_IP_GROUP})
        _ShowControl(id, !m_ignoreEthernet);
}

void MbScannerDlg::Ongo() {
    // Disabled until the switch is complete, and enabled again at the end even when _ReadFields
    // refuses the input and nothing starts.
    _EnableControl(IDC_GO, false);
    WaitCursorScope wait;
    if (m_scanning) {
        GetScanner().Stop();
        m_scanning = FALSE;
        _SetControlText(IDC_GO, "Start Scan");
        _EnableRangeEdits(true);
    } else if (_ReadFields()) {
        // Must come before Go, which takes m_mbStart and m_mbEnd as they stand after this call.
        _BoundModbusRangeForScan();
        // The range the user scans is the one the next dialog opens with (of
        // a single device's scan, only the hosts of the network).
        if (!m_singleDevice) {
            _WriteRanges();
        } else if (!m_singleEthernetAddress) {
            // The next SetUpSingleDevice reads these two keys back through RangeKey. The A to C
            // bytes are left out, as they come from the project's own address.
            const std::string ini = IniFile();
            WritePrivateProfileInt("Scanner", "EthStartAddrD", m_startD, ini.c_str());
            WritePrivateProfileInt("Scanner", "EthEndAddrD", m_endD, ini.c_str());
        }
        _SetControlText(IDC_GO, "Stop Scan");
        _EnableRangeEdits(false);
        // With Ethernet ignored, all address bytes are passed as 0 and only the Modbus range is
        // taken from the dialog.
        if (m_ignoreEthernet)
            GetScanner().Go(0, 0, 0, 0, 0, 0, m_mbStart, m_mbEnd);
        else
            GetScanner().Go(m_startA, m_startB, m_startC, m_startD, m_endC, m_endD, m_mbStart, m_mbEnd);
        m_scanning = TRUE;
        _WatchForScanEnd();
    }
    _EnableControl(IDC_GO, true);
}

void MbScannerDlg::OnOK() {
    _EnableControl(IDOK, false);
    WaitCursorScope wait;
    // The choice is what the user saw when pressing OK.
    std::string path;
    DWORD type = 0, id = 0;
    // Copied out before the message box below, which handles events while the scan may still be
    // adding rows.
    const std::vector<int> rows = _SelectedRows();
    if (!rows.empty()) {
        path = _RowText(rows.front(), 0);
        type = _RowData(rows.front());
        // Column 1 holds the Modbus id as text; atoi turns an empty cell into 0.
        id = static_cast<DWORD>(std::atoi(_RowText(rows.front(), 1).c_str()));
    }
    if (m_singleDevice && rows.empty()) {
        // Nothing chosen: the dialog closes as chosen, and says so first,
        // with why the list may be empty.
        std::string text = "No drive is chosen in the list: nothing is done with a drive.";
        // A row counts as a drive only if its Modbus id column has text, so a list whose rows all
        // lack an id still reports that no drive was found. The loop ends at the first hit.
        bool found = false;
        for (int i = 0; m_list && i < m_list->GetItemCount() && !found; ++i) found = !m_list->GetItemText(i, 1).empty();
        if (!found) {
            text += "\n\nNo drive was found.";
            if (const std::string held = HeldPortsText(); !held.empty())
                text += "\n" + held + "Disconnect that project (Device > Disconnect) to reach the drives on its port.";
        }
        plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING, 0, Window());
    }
    // With m_scanning set, Ongo takes its stop branch, which also resets the button and the range
    // fields.
    if (m_scanning) Ongo();
    if (m_singleDevice) {
        // In looking-only mode the selection is dropped and the chosen members keep their initial
        // values.
        m_chosenPath = path;
        if (!rows.empty()) m_chosenDeviceType = type, m_chosenId = id;
    }
    EndDialog(IDOK);
}

void MbScannerDlg::OnCancel() {
    _EnableControl(IDCANCEL, false);
    WaitCursorScope wait;
    // Called whether or not a scan is running. The chosen members are not touched.
    GetScanner().Stop();
    m_scanning = FALSE;
    EndDialog(IDCANCEL);
}
