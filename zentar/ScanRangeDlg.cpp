/*
 * Keeps the scan ranges, device list and message box of a scan dialog in step with the INI file
 * and the scanner, leaving the start and stop of a scan to the derived class's Ongo. Text from the
 * edits goes through UpdateData into the integer fields, is bounded there and is written back only
 * when a bound moved a value. OnInitDialog hands the scanner the handles of the list and message
 * box; once a scan is being watched, a timer polls that same scanner for its end. Without a
 * template window the list and message box stay null, and the methods that use them check for
 * that.
 */
#include "zentar/ScanRangeDlg.h"

#include "appframe/MainFrame.h"
#include "drivelink/CTransportLayer.h"
#include "netbus/MbScannerManager.h"
#include "platform/gui/CHistoryListBox.h"
#include "platform/gui/CNetCfgDlg.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/listctlmsgs.h"
#include "platform/netadapters.h"
#include "platform/profile.h"
#include "trace/Utils.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Entry i here and entry i of kWidths describe the same column, so a column that is added or moved
// must change both arrays and kColumns together.
constexpr const char* kTitles[ScanRangeDlg::kColumns] = {"IP Address / COM", "ID", "Drive", "Module", "Options",
                                                         "Base FW Rev", "Module FW Rev", "Module Serial", "Drive Serial"};
constexpr int kWidths[ScanRangeDlg::kColumns] = {100, 25, 100, 50, 75, 50, 50, 75, 75};

// Puts v into lo..hi; TRUE when it had to move.
BOOL Bound(int& v, int lo, int hi) {
    // For example, 300 in 0..255 becomes 255 and gives TRUE, while 20 stays 20 and gives FALSE.
    const int was = v;
    v = std::clamp(v, lo, hi);
    return v != was;
}

}  // namespace

// Qt keeps override cursors on a stack, so scopes may nest: each destructor takes off one cursor
// and the wait cursor stays until the outermost scope ends.
WaitCursorScope::WaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursorScope::~WaitCursorScope() { QApplication::restoreOverrideCursor(); }

ScanRangeDlg::ScanRangeDlg(UINT templateId, QWidget* parent, MbScannerManager* scanner)
    : QdCommonDlgWithKorBaseHelp(templateId, parent, "Zentar"), m_scanner(scanner) {
    QDialog* dlg = Window();
    if (!dlg) return;
    // The scanner writes into a list view and a message box of its own kind,
    // placed where the template has them.
    if (QWidget* placeholder = plat::FindControl(dlg, IDC_LIST)) {
        m_list = new MbScanListView(placeholder->parentWidget());
        m_list->setGeometry(placeholder->geometry());
        placeholder->hide();
        // The control id moves from the hidden placeholder to the new list view, so that only one
        // widget carries IDC_LIST when it is looked up by id.
        placeholder->setProperty("ctrlId", -1);
        m_list->setProperty("ctrlId", IDC_LIST);
        m_list->setRootIsDecorated(false);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->show();
    }
    if (QWidget* placeholder = plat::FindControl(dlg, IDC_HISTORY)) {
        m_history = new CHistoryListBox(placeholder->parentWidget());
        m_history->setGeometry(placeholder->geometry());
        placeholder->hide();
        placeholder->setProperty("ctrlId", -1);
        m_history->setProperty("ctrlId", IDC_HISTORY);
        m_history->show();
    }
    // Ongo is pure virtual in this class; the lambda calls it at the click, when the derived
    // dialog is fully built, and not during this constructor.
    HookButton(IDC_GO, [this] { Ongo(); });
    HookButton(IDC_IP_CONFIG, [this] { OnIpConfig(); });
    // editingFinished comes on Return or loss of focus, so a half-typed number is not bounded
    // under the user's hands. End A, B and C are left out because they are never edited directly.
    for (int id : {IDC_START_A, IDC_START_B, IDC_START_C, IDC_START_D, IDC_END_D, IDC_MB_START, IDC_MB_END})
        if (auto* e = qobject_cast<QLineEdit*>(plat::FindControl(dlg, id)))
            QObject::connect(e, &QLineEdit::editingFinished, dlg, [this, id] { _OnEdit(id); });
}

// Defined here, where MbScannerManager is a complete type, because the unique_ptr to it cannot be
// destroyed with the header's forward declaration alone.
ScanRangeDlg::~ScanRangeDlg() = default;

// Takes the scanner given to the constructor first, then the main frame's, then one of its own.
// The own one is created on the first call that needs it and kept for later calls, so the dialog
// goes on talking to the same scan.
MbScannerManager& ScanRangeDlg::GetScanner() {
    if (m_scanner) return *m_scanner;
    CWinApp* app = CWinApp::Get();
    if (auto* frame = app ? dynamic_cast<MainFrame*>(app->GetMainWnd()) : nullptr; frame && frame->IsScannerManager())
        return frame->GetScannerManager();
    if (!m_ownScanner) m_ownScanner = std::make_unique<MbScannerManager>();
    return *m_ownScanner;
}

void ScanRangeDlg::StringAddressToByte(const char* text, BYTE& a, BYTE& b, BYTE& c, BYTE& d) {
    BYTE bytes[4] = {0, 0, 0, 0};
    const std::string copy = text ? text : "";
    // The pieces between separators; runs of separators make no piece.
    size_t n = 0, at = 0;
    while (n < 4 && (at = copy.find_first_not_of(".\r\n", at)) != std::string::npos) {
        const size_t end = copy.find_first_of(".\r\n", at);
        const std::string piece = copy.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // A piece that does not start with a number counts as 0, and only the low byte is kept:
        // 300 becomes 44.
        bytes[n++] = static_cast<BYTE>(std::strtoul(piece.c_str(), nullptr, 10) & 0xFF);
        if (end == std::string::npos) break;
        at = end;
    }
    // The default address is parsed by the same function, so it must hold at least one nonzero
    // byte or this call would recurse without end.
    if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0) {
        StringAddressToByte(CTransportLayer::kDefaultIpAddress, a, b, c, d);
        return;
    }
    a = bytes[0], b = bytes[1], c = bytes[2], d = bytes[3];
}

std::string ScanRangeDlg::FirstAdapterAddress(bool* anyAdapter) {
    DWORD needed = 0;
    std::vector<CNetworkAdapter> adapters;
    // The first call passes no buffer and only learns the size in bytes; the second fills the
    // array. If the second fails, the list is emptied so that no half-filled adapter is read.
    if (EnumNetworkAdapters(nullptr, 0, &needed) == ERROR_INSUFFICIENT_BUFFER_ADAPTERS && needed > 0) {
        adapters.resize(needed / sizeof(CNetworkAdapter));
        if (EnumNetworkAdapters(adapters.data(), needed, &needed) != 0) adapters.clear();
    }
    // Set before the search for an address, so adapters without any address still give true
    // together with an empty result.
    if (anyAdapter) *anyAdapter = !adapters.empty();
    for (const CNetworkAdapter& a : adapters)
        if (!a.GetIpAddr(0).empty()) return a.GetIpAddr(0);
    return {};
}

void ScanRangeDlg::OnInitDialog() {
    QdCommonDlgWithKorBaseHelp::OnInitDialog();
    m_scanning = FALSE;
    if (m_list) {
        m_list->setColumnCount(kColumns);
        QStringList titles;
        for (const char* t : kTitles) titles << QString::fromLatin1(t);
        m_list->setHeaderLabels(titles);
        // The given widths, widened where a title would not fit.
        const QFontMetrics fm = m_list->header()->fontMetrics();
        // The 16 extra pixels are room around the title: a title 90 pixels wide in a column of 75
        // makes the column 106 wide.
        for (int i = 0; i < kColumns; ++i)
            m_list->setColumnWidth(i, std::max(kWidths[i], fm.horizontalAdvance(QString::fromLatin1(kTitles[i])) + 16));
        GetScanner().SetListView(m_list->GetSafeHwnd());
    }
    if (m_history) GetScanner().SetMsgListBox(m_history->GetSafeHwnd());
}

void ScanRangeDlg::DoDataExchange(CDataExchange* dx) {
    auto field = [dx](int id, int& v) {
        // The value travels through a 64-bit variable because the exchange takes one. The limits
        // given are those of int, so the narrower address and id ranges are left to the _Limit
        // methods.
        int64_t wide = v;
        plat::DDX_Integer(dx, id, wide, INT_MIN, INT_MAX);
        v = static_cast<int>(wide);
    };
    field(IDC_END_C, m_endC);
    field(IDC_END_D, m_endD);
    field(IDC_START_C, m_startC);
    field(IDC_START_D, m_startD);
    field(IDC_START_A, m_startA);
    field(IDC_START_B, m_startB);
    field(IDC_MB_START, m_mbStart);
    field(IDC_MB_END, m_mbEnd);
    if (!dx->m_bSaveAndValidate) {
        // The disabled end A and end B only show the start's.
        _SetControlText(IDC_END_A, std::to_string(m_startA));
        _SetControlText(IDC_END_B, std::to_string(m_startB));
    }
}

ScanRangeDlg::Ranges ScanRangeDlg::GetRanges() const {
    // The values are matched to the members of Ranges by position, so the order here must follow
    // the struct's declaration.
    return {m_startA, m_startB, m_startC, m_startD, m_endC, m_endD, m_mbStart, m_mbEnd};
}

// Changes the fields only, without bounding them; the edits show the new values after an
// UpdateData(FALSE).
void ScanRangeDlg::SetRanges(const Ranges& r) {
    m_startA = r.startA, m_startB = r.startB, m_startC = r.startC, m_startD = r.startD;
    m_endC = r.endC, m_endD = r.endD, m_mbStart = r.mbStart, m_mbEnd = r.mbEnd;
}

BOOL ScanRangeDlg::_ReadFields() { return UpdateData(TRUE); }

namespace {

// A stored range value: current when none is stored, fallback when outside lo..hi.
int StoredRange(const std::string& ini, const char* section, const char* key, int current, int lo, int hi,
                int fallback) {
    // -1 marks a missing key, so a stored -1 also counts as missing. With limits 1 to 254 and
    // fallback 1, a stored 300 gives 1, while a missing key gives current.
    const long v = GetPrivateProfileLong(section, key, -1, ini.c_str());
    if (v == -1) return current;
    return v < lo || v > hi ? fallback : static_cast<int>(v);
}

}  // namespace

void ScanRangeDlg::_ReadIpRange() {
    const std::string adapter = FirstAdapterAddress();
    if (!adapter.empty()) {
        BYTE a = 0, b = 0, c = 0, d = 0;
        StringAddressToByte(adapter.c_str(), a, b, c, d);
        m_startA = a, m_startB = b, m_startC = c;
        m_startD = 1, m_endD = 254;
    }
    std::string ini;
    GetINIFileName(ini);
    m_startA = StoredRange(ini, "Scanner", "EthStartAddrA", m_startA, 1, 254, 1);
    // For B and C an unusable stored value falls back to the number already in the field, normally
    // the adapter's, whereas A falls back to 1.
    m_startB = StoredRange(ini, "Scanner", "EthStartAddrB", m_startB, 0, 255, m_startB);
    m_startC = StoredRange(ini, "Scanner", "EthStartAddrC", m_startC, 0, 255, m_startC);
    // End C has no key of its own, so it must be set after start C has its final value.
    m_endC = m_startC;
    m_startD = StoredRange(ini, "Scanner", "EthStartAddrD", m_startD, 1, 254, 1);
    m_endD = StoredRange(ini, "Scanner", "EthEndAddrD", m_endD, 1, 254, 254);
}

void ScanRangeDlg::_ReadModbusRange() {
    std::string ini;
    GetINIFileName(ini);
    // The defaults are constants and not the current fields, so earlier edits in this dialog do
    // not influence the result.
    m_mbStart = StoredRange(ini, "Modbus", "MinNode", 1, 1, 247, 1);
    m_mbEnd = StoredRange(ini, "Modbus", "MaxNode", 4, 1, 247, 4);
}

// The sections and keys must match those in _ReadIpRange and _ReadModbusRange. End C is not
// written, as reading derives it from start C.
void ScanRangeDlg::_WriteRanges() const {
    std::string ini;
    GetINIFileName(ini);
    const char* f = ini.c_str();
    WritePrivateProfileInt("Scanner", "EthStartAddrA", m_startA, f);
    WritePrivateProfileInt("Scanner", "EthStartAddrB", m_startB, f);
    WritePrivateProfileInt("Scanner", "EthStartAddrC", m_startC, f);
    WritePrivateProfileInt("Scanner", "EthStartAddrD", m_startD, f);
    WritePrivateProfileInt("Scanner", "EthEndAddrD", m_endD, f);
    WritePrivateProfileInt("Modbus", "MinNode", m_mbStart, f);
    WritePrivateProfileInt("Modbus", "MaxNode", m_mbEnd, f);
}

void ScanRangeDlg::_BoundModbusRangeForScan() {
    // Bounding comes before ordering: 300 and 0 become 247 and 1, then 1 and 247. This works on
    // the fields as they stand, so the edits must have been read into them beforehand.
    if (_LimitModbusAddress()) {
        _SetControlText(IDC_MB_START, std::to_string(m_mbStart));
        _SetControlText(IDC_MB_END, std::to_string(m_mbEnd));
    }
    _SwapMbRange();
}

BOOL ScanRangeDlg::_LimitEthernetAddress() {
    BOOL changed = Bound(m_startA, 1, 254);
    // The |= keeps every Bound call running; a short-circuiting || would skip the remaining fields
    // once one had changed.
    changed |= Bound(m_startB, 0, 255);
    changed |= Bound(m_startC, 0, 255);
    changed |= Bound(m_endC, 0, 255);
    changed |= Bound(m_startD, 1, 254);
    changed |= Bound(m_endD, 1, 254);
    return changed;
}

BOOL ScanRangeDlg::_LimitModbusAddress() {
    BOOL changed = Bound(m_mbStart, 1, 247);
    changed |= Bound(m_mbEnd, 1, 247);
    return changed;
}

void ScanRangeDlg::_SwapMbRange() {
    // Equal ids are a valid range of one and stay as they are; 9 to 3 becomes 3 to 9 in both the
    // fields and the edits.
    if (m_mbEnd >= m_mbStart) return;
    std::swap(m_mbStart, m_mbEnd);
    _SetControlText(IDC_MB_START, std::to_string(m_mbStart));
    _SetControlText(IDC_MB_END, std::to_string(m_mbEnd));
}

void ScanRangeDlg::OnChangeEthernetAddress() {
    // When an edit holds no number the read fails and nothing is bounded or written back, so the
    // user's text stays to be corrected.
    if (_ReadFields() && _LimitEthernetAddress()) UpdateData(FALSE);
}

void ScanRangeDlg::OnChangeModbusAddress() {
    if (_ReadFields() && _LimitModbusAddress()) UpdateData(FALSE);
}

void ScanRangeDlg::OnChangeefStartA() {
    // Bounding must come before the copy: 300 typed in start A turns into 254, and end A then
    // shows 254 too.
    OnChangeEthernetAddress();
    _SetControlText(IDC_END_A, plat::GetControlText(plat::FindControl(Window(), IDC_START_A)));
}

void ScanRangeDlg::OnChangeefStartB() {
    OnChangeEthernetAddress();
    _SetControlText(IDC_END_B, plat::GetControlText(plat::FindControl(Window(), IDC_START_B)));
}

void ScanRangeDlg::OnChangeefStartC() {
    // This reads all the edits, including the old text of end C into m_endC, which is why both the
    // edit and the field of end C are set again afterwards.
    OnChangeEthernetAddress();
    _SetControlText(IDC_END_C, plat::GetControlText(plat::FindControl(Window(), IDC_START_C)));
    // The end C field follows the edit it mirrors.
    m_endC = m_startC;
}

void ScanRangeDlg::_OnEdit(int id) {
    switch (id) {
        case IDC_START_A: OnChangeefStartA(); break;
        case IDC_START_B: OnChangeefStartB(); break;
        case IDC_START_C: OnChangeefStartC(); break;
        case IDC_MB_START:
        case IDC_MB_END: OnChangeModbusAddress(); break;
        // Start D and end D arrive here; they have no mirror to update and need only the bounds.
        default: OnChangeEthernetAddress(); break;
    }
}

void ScanRangeDlg::_WatchForScanEnd() {
    QDialog* dlg = Window();
    if (!dlg) return;
    // The timer is made once, owned by the window, and reused for later scans. m_scanning must be
    // TRUE by the first tick, 250 ms after the start, or the watch ends itself.
    if (!m_scanEndTimer) {
        m_scanEndTimer = new QTimer(dlg);
        m_scanEndTimer->setInterval(250);
        QObject::connect(m_scanEndTimer, &QTimer::timeout, dlg, [this] {
            // The scan was already stopped some other way, so the watch ends without calling Ongo,
            // which would start a new scan.
            if (!m_scanning) {
                m_scanEndTimer->stop();
                return;
            }
            if (!GetScanner().IsScanComplete()) return;
            // Stopped before Ongo, so that no further tick can call it again should it process
            // events; a second call would toggle the scan back on.
            m_scanEndTimer->stop();
            Ongo();
            if (m_history) m_history->WindowProc(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("The scan is complete"));
        });
    }
    m_scanEndTimer->start();
}

void ScanRangeDlg::OnIpConfig() { CNetCfgDlg::DisplayDlg(Window()); }

void ScanRangeDlg::_UpdateControls() {
    std::string ini;
    GetINIFileName(ini);
    // A missing key reads as 99, which is nonzero, so the Ethernet controls are shown unless the
    // INI file stores 0.
    const bool ethernet = GetPrivateProfileInt("Scanner", "Scan Ethernet", 99, ini.c_str()) != 0;
    for (int id : {IDC_START_A, IDC_START_B, IDC_START_C, IDC_START_D, IDC_END_D}) {
        _EnableControl(id, ethernet);
        _ShowControl(id, ethernet);
    }
    for (int id : {IDC_END_A, IDC_END_B, IDC_END_C}) {
        _EnableControl(id, false);
        _ShowControl(id, ethernet);
    }
    for (int id : {IDC_IP_GROUP, IDC_IP_CONFIG, IDC_START_LABEL, IDC_END_LABEL}) _ShowControl(id, ethernet);
}

void ScanRangeDlg::_EnableRangeEdits(bool enable) {
    for (int id : {IDC_START_A, IDC_START_B, IDC_START_C, IDC_START_D, IDC_END_D, IDC_MB_START, IDC_MB_END})
        _EnableControl(id, enable);
    _EnableControl(IDC_END_C, false);
}

// The view type is not stored but read back from the hidden header, so _SetViewType must keep
// hiding the header for the list style. Without a list the answer is VIEW_REPORT.
int ScanRangeDlg::_GetViewType() const { return m_list && m_list->header()->isHidden() ? VIEW_LIST : VIEW_REPORT; }

void ScanRangeDlg::_SetViewType(int type) {
    if (!m_list) return;
    // The list style shows the path column alone, without titles.
    const bool list = type == VIEW_LIST;
    m_list->header()->setHidden(list);
    for (int c = 1; c < kColumns; ++c) m_list->setColumnHidden(c, list);
}

std::string ScanRangeDlg::_RowText(int row, int column) const { return m_list ? m_list->GetItemText(row, column) : std::string(); }

DWORD ScanRangeDlg::_RowData(int row) const { return m_list ? m_list->GetItemData(row) : 0; }

std::vector<int> ScanRangeDlg::_SelectedRows() const {
    std::vector<int> rows;
    if (!m_list) return rows;
    // Walking the rows by index gives ascending row numbers whatever order the user clicked them
    // in.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

void ScanRangeDlg::_SetControlText(int id, const std::string& text) {
    // An id the template lacks is skipped silently, here and in the two methods below, so dialogs
    // with different templates can share the code above.
    if (QWidget* w = plat::FindControl(Window(), id)) plat::SetControlText(w, text);
}

void ScanRangeDlg::_ShowControl(int id, bool show) {
    if (QWidget* w = plat::FindControl(Window(), id)) w->setVisible(show);
}

void ScanRangeDlg::_EnableControl(int id, bool enable) {
    if (QWidget* w = plat::FindControl(Window(), id)) w->setEnabled(enable);
}
