/*
 * Lets the user pick several devices out of those a scan finds and returns each as a text entry
 * plus a device-type word. The constructor sets the scanner's filters; OnInitDialog completes them
 * and calls Ongo, which starts or stops the scan depending on m_scanning. OnOK copies the selected
 * rows into m_paths and m_types, which GetPaths hands out once the dialog has ended. GetDeviceInfo
 * later undoes EntryText, turning an entry back into a device identity.
 */
#include "zentar/UploadAll2Dlg.h"

#include "drivelink/DevInfo.h"
#include "netbus/MbScannerManager.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"

#include <QDialog>

#include <cstdio>
#include <cstdlib>

UploadAll2Dlg::UploadAll2Dlg(const std::vector<std::unique_ptr<DevInfo>>& supported, QWidget* parent,
                             MbScannerManager* scanner)
    : ScanRangeDlg(IDD, parent, scanner) {
    MbScannerManager& s = GetScanner();
    // The scanner may be the main frame's, so filters from an earlier use must go before this
    // dialog adds its own.
    s.ClearAllFilters();
    for (const auto& d : supported)
        if (d)
            s.AddFilter(d->GetProductGroup(), d->GetProductSubGroup(), d->GetProductID(), d->GetOption1ID(),
                        d->GetOption2ID(), d->GetOption3ID());
    _ReadIpRange();
    _ReadModbusRange();
    HookButton(IDC_UPLOAD, [this] { OnOK(); });
}

// The scanner can outlive the dialog, so a scan still running is stopped here too.
UploadAll2Dlg::~UploadAll2Dlg() { GetScanner().StopScanner(); }

void UploadAll2Dlg::SetWindowTitle(const char* title) {
    // A null title counts as empty. Before the window is visible the title is just kept, and
    // OnInitDialog applies it.
    m_title = title ? title : "";
    if (!m_title.empty() && Window() && Window()->isVisible()) Window()->setWindowTitle(QString::fromStdString(m_title));
}

void UploadAll2Dlg::GetPaths(std::vector<std::string>& paths, std::vector<DWORD>& types, int) const {
    paths = m_paths;
    types = m_types;
}

// Splits the type word into its four bytes, highest first: path "COM3", id "7" and type 0x01020304
// give "COM3=7~1,2,3,4".
std::string UploadAll2Dlg::EntryText(const std::string& path, const std::string& id, DWORD deviceType) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "~%d,%d,%d,%d", static_cast<int>(deviceType >> 24 & 0xFF),
                  static_cast<int>(deviceType >> 16 & 0xFF), static_cast<int>(deviceType >> 8 & 0xFF),
                  static_cast<int>(deviceType & 0xFF));
    return path + "=" + id + tail;
}

BOOL UploadAll2Dlg::GetDeviceInfo(const std::string& entry, DevInfo& info) {
    DWORD bytes[4] = {0, 0, 0, 0};
    const size_t tilde = entry.find('~');
    if (tilde != std::string::npos) {
        const std::string numbers = entry.substr(tilde + 1);
        size_t n = 0, at = 0;
        // Runs of commas are skipped, so an empty field does not count as a number: "1,,2" fills
        // bytes 0 and 1 with 1 and 2, and the other two stay 0.
        while (n < 4 && (at = numbers.find_first_not_of(',', at)) != std::string::npos) {
            const size_t end = numbers.find(',', at);
            bytes[n++] = std::strtoul(numbers.substr(at, end - at).c_str(), nullptr, 10) & 0xFF;
            if (end == std::string::npos) break;
            at = end;
        }
    }
    // Same byte order as EntryText: 1,2,3,4 becomes 0x01020304 again.
    const DWORD word = bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    info.SetProductGroup(1);
    info.SetProductID(static_cast<WORD>(MbScannerManager::GetProductIdFromDeviceInfo(word)));
    info.SetProductSubGroup(static_cast<WORD>(MbScannerManager::GetProductSubGroupFromDeviceInfo(word)));
    info.SetOption1ID(static_cast<WORD>(MbScannerManager::GetOption1IdFromDeviceInfo(word)));
    info.SetOption2ID(static_cast<WORD>(MbScannerManager::GetOption2IdFromDeviceInfo(word)));
    info.SetOption3ID(static_cast<WORD>(MbScannerManager::GetOption3IdFromDeviceInfo(word)));
    const size_t eq = entry.find('=');
    // atoi stops at the "~", so "COM3=7~1,2,3,4" gives address 7.
    info.m_nAddress = eq == std::string::npos ? 0 : static_cast<DWORD>(std::atoi(entry.c_str() + eq + 1));
    return TRUE;
}

void UploadAll2Dlg::OnInitDialog() {
    ScanRangeDlg::OnInitDialog();
    MbScannerManager& s = GetScanner();
    s.SetSupported(1, 1);
    // Modules of these kinds are never uploaded from this list.
    for (int option1 : {1, 3, 4, 7}) s.IgnoreFilter(1, 1, 0, option1, 0, 0);
    _UpdateControls();
    if (!m_title.empty()) {
        Window()->setWindowTitle(QString::fromStdString(m_title));
        // "Secure Download" labels the button "Download"; a title without a blank is used whole.
        const size_t blank = m_title.rfind(' ');
        _SetControlText(IDC_UPLOAD, blank == std::string::npos ? m_title : m_title.substr(blank + 1));
    }
    Ongo();
}

// A toggle: it stops a running scan, otherwise starts one. When _ReadFields fails, nothing starts
// and the range fields stay editable.
void UploadAll2Dlg::Ongo() {
    for (int id : {int(IDC_GO), int(IDC_UPLOAD), int(IDCANCEL)}) _EnableControl(id, false);
    {
        // The inner block ends the wait cursor before the buttons are enabled again.
        WaitCursorScope wait;
        MbScannerManager& s = GetScanner();
        if (m_scanning) {
            s.StopScanner();
            m_scanning = FALSE;
            _SetControlText(IDC_GO, "Start Scan");
            _EnableRangeEdits(true);
        } else if (_ReadFields()) {
            _BoundModbusRangeForScan();
            _SetControlText(IDC_GO, "Stop Scan");
            _EnableRangeEdits(false);
            // A scanner of the dialog's own (no main frame) starts its threads first.
            if (!s.IsInitialized()) s.Initialize();
            s.StartScanner(m_startA, m_startB, m_startC, m_startD, m_endC, m_endD, m_mbStart, m_mbEnd);
            m_scanning = TRUE;
            _WatchForScanEnd();
        }
    }
    for (int id : {int(IDC_GO), int(IDC_UPLOAD), int(IDCANCEL)}) _EnableControl(id, true);
}

void UploadAll2Dlg::OnOK() {
    _EnableControl(IDC_UPLOAD, false);
    WaitCursorScope wait;
    // The choice is what the user saw when pressing Upload.
    const std::vector<int> rows = _SelectedRows();
    std::vector<std::string> paths;
    std::vector<DWORD> types;
    for (int row : rows) {
        types.push_back(_RowData(row));
        paths.push_back(EntryText(_RowText(row, 0), _RowText(row, 1), types.back()));
    }
    // Ongo would start a scan if none were running, hence the test. The rows are already copied,
    // so stopping cannot change the choice. With nothing selected the dialog stays open and the
    // scan stays stopped.
    if (m_scanning) Ongo();
    if (rows.empty()) {
        plat::MessageBox("Must have at least one device selected.", {}, MB_OK, 0, Window());
        _EnableControl(IDC_UPLOAD, true);
        return;
    }
    // Set on success alone, so a cancelled dialog leaves the earlier result untouched.
    m_paths = std::move(paths);
    m_types = std::move(types);
    _WriteProfile();
    EndDialog(IDOK);
}

void UploadAll2Dlg::OnCancel() {
    _WriteProfile();
    _EnableControl(IDCANCEL, false);
    WaitCursorScope wait;
    // Stops the scanner directly, since Ongo would also turn the buttons back on.
    GetScanner().StopScanner();
    m_scanning = FALSE;
    EndDialog(IDCANCEL);
}

void UploadAll2Dlg::_WriteProfile() { _WriteRanges(); }
