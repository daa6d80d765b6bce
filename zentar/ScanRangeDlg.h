// What the device scanner dialog (MbScannerDlg) and the Upload All dialog
// (UploadAll2Dlg) share: a thin view over the program's background scanner.
// The dialog hands the scanner its device list and its message box, the IP
// range (a.b.c.startD to a.b.endC.endD) and the Modbus id range, and starts
// and stops the scan; the scanner's threads fill the list. The range edits
// are bounded when they lose the focus; the end A and end B edits only
// mirror start A and start B.
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"
#include "platform/wintypes.h"

#include <memory>
#include <string>
#include <vector>

class CHistoryListBox;
class QTimer;
class MbScanListView;
class MbScannerManager;

class ScanRangeDlg : public QdCommonDlgWithKorBaseHelp {
public:
    enum {
        IDC_IP_GROUP = 39066, IDC_UPLOAD = 39067,
        IDC_START_A = 39068, IDC_START_B = 39069, IDC_START_C = 39070, IDC_START_D = 39071,
        IDC_END_A = 39072, IDC_END_B = 39073, IDC_END_C = 39074, IDC_END_D = 39075,
        IDC_LIST = 39076, IDC_GO = 39077, IDC_IP_CONFIG = 39079, IDC_HISTORY = 39080,
        IDC_END_LABEL = 39081, IDC_START_LABEL = 39082,
        IDC_MB_START = 39101, IDC_MB_END = 39102, IDC_MB_GROUP = 39103, IDC_MB_START_LABEL = 39104,
        IDC_MB_END_LABEL = 39105,
    };
    enum { ID_VIEW_LIST = 59410, ID_VIEW_DETAILS = 59411 };
    // The list's view styles: report (with column titles) and list.
    enum { VIEW_REPORT = 1, VIEW_LIST = 3 };
    static constexpr int kColumns = 9;

    // Splits a dotted address at ".", carriage return and line feed into up
    // to four bytes (missing ones 0). An all-zero result ("none", a serial
    // path, 0.0.0.0) is the transport's default device address.
    static void StringAddressToByte(const char* text, BYTE& a, BYTE& b, BYTE& c, BYTE& d);
    // The first IPv4 address of the PC's first network adapter that has one
    // (empty when none), and whether the PC lists any adapter at all.
    static std::string FirstAdapterAddress(bool* anyAdapter = nullptr);

    ~ScanRangeDlg() override;

    void OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    // Starts the scan when none runs, stops the one that runs.
    virtual void Ongo() = 0;
    // Focus-lost handlers of the range edits.
    void OnChangeEthernetAddress();
    void OnChangeModbusAddress();
    void OnChangeefStartA();
    void OnChangeefStartB();
    void OnChangeefStartC();
    // "PC Ip Config": the network adapters, modally.
    void OnIpConfig();
    void OnViewList() { _SetViewType(VIEW_LIST); }
    void OnViewDetails() { _SetViewType(VIEW_REPORT); }
    // The check marks of the two view-style commands.
    bool OnUpdateViewList() const { return _GetViewType() == VIEW_LIST; }
    bool OnUpdateViewDetails() const { return _GetViewType() == VIEW_REPORT; }

    // What the dialog holds and shows.
    BOOL IsScanning() const { return m_scanning; }
    MbScanListView* GetListView() const { return m_list; }
    CHistoryListBox* GetHistoryBox() const { return m_history; }
    MbScannerManager& GetScanner();
    struct Ranges {
        int startA, startB, startC, startD, endC, endD, mbStart, mbEnd;
        bool operator==(const Ranges&) const = default;
    };
    Ranges GetRanges() const;
    void SetRanges(const Ranges& r);

    // Range helpers (TRUE when a field changed).
    BOOL _LimitEthernetAddress();
    BOOL _LimitModbusAddress();
    void _SwapMbRange();
    void _UpdateControls();
    int _GetViewType() const;
    void _SetViewType(int type);

protected:
    // scanner: the scan to show; null takes the main frame's, or one of the
    // dialog's own when the program has no main frame.
    ScanRangeDlg(UINT templateId, QWidget* parent, MbScannerManager* scanner);

    // The row's column text and the scanner's packed device-type word.
    std::string _RowText(int row, int column) const;
    DWORD _RowData(int row) const;
    // The rows the user selected, in list order.
    std::vector<int> _SelectedRows() const;
    // Enables or disables the range edits (end A, B and C stay disabled).
    void _EnableRangeEdits(bool enable);
    void _SetControlText(int id, const std::string& text);
    void _ShowControl(int id, bool show);
    void _EnableControl(int id, bool enable);
    // Reads the edits into the fields; FALSE when one held no number.
    BOOL _ReadFields();
    // The ranges the scan dialogs open with, the same in each. The IP range
    // is the one stored under [Scanner] (by default the first network
    // adapter's network, hosts 1 to 254); a stored address comes back as it
    // was entered, end C following start C. The Modbus ids are [Modbus]
    // MinNode and MaxNode (1 to 4 by default, each 1 to 247).
    void _ReadIpRange();
    void _ReadModbusRange();
    // Keeps the ranges for the next dialog.
    void _WriteRanges() const;
    // While a scan runs, watches for its end: a scan that has been through
    // its ranges is stopped as the Stop Scan button does (Ongo), and the
    // message box says so.
    void _WatchForScanEnd();
    // Before a scan starts: the Modbus ids bounded to 1-247 (unit 0 is the
    // broadcast address, never scanned) and in order, as the edits show.
    void _BoundModbusRangeForScan();

    int m_endC = 0, m_endD = 0, m_startC = 0, m_startD = 0, m_startA = 0, m_startB = 0;
    int m_mbStart = 1, m_mbEnd = 4;
    BOOL m_scanning = FALSE;
    MbScanListView* m_list = nullptr;
    CHistoryListBox* m_history = nullptr;

private:
    void _OnEdit(int id);
    MbScannerManager* m_scanner;
    std::unique_ptr<MbScannerManager> m_ownScanner;
    QTimer* m_scanEndTimer = nullptr;
};

// Shows the wait cursor while it lives.
class WaitCursorScope {
public:
    WaitCursorScope();
    ~WaitCursorScope();
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};
