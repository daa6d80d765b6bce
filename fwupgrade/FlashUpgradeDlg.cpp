/*
 * Runs the dialog in which a user scans for devices, picks a flash image and upgrades the selected
 * rows. The scanner fills the list view; rows are judged against the loaded image, and the verdict
 * sets a row's icon and whether it may stay selected. OnUpgrade stops the scanner, copies the
 * selected rows and has the worker play the image's scripts, or a script made from its
 * applications, on one device after another. m_bListUpdating keeps the dialog's own list changes
 * from coming back as signals, and m_bIdle keeps the timer off the upgrade button while an
 * operation runs. Scan ranges move between m_ranges, the edit fields and the INI file.
 */
#include "fwupgrade/FlashUpgradeDlg.h"

#include "appframe/MainFrame.h"
#include "commhub/FshItemStruct.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/ModbusDesc.h"
#include "datacell/UInt16.h"
#include "fwupgrade/ExceptDlg.h"
#include "fwupgrade/Exception.h"
#include "appframe/QdMessages.h"
#include "fwupgrade/FlashInfoDlg.h"
#include "fwupgrade/FlashInfoPages.h"
#include "fwupgrade/FlashMessages.h"
#include "fwupgrade/FlashDialogKit.h"
#include "netbus/MbScannerManager.h"
#include "platform/gui/CHistoryListBox.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dataexchange.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "platform/profile.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QCloseEvent>
#include <QTimer>

#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <utility>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The order is relied on elsewhere: _Row and the refusal texts read the address from column 0 and
// the ID from column 1. kWidths must keep one entry for each title.
constexpr const char* kColumns[] = {"IP Address / COM", "ID", "Drive", "Module", "Options", "Base FW Rev",
                                    "Module FW Rev", "Module Serial", "Drive Serial"};
constexpr int kWidths[] = {120, 25, 80, 50, 75, 50, 50, 75, 75};

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which plain char can hold for non-ASCII bytes.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsSerialAddress(const std::string& address) { return Upper(address).rfind("COM", 0) == 0; }

// Null when there is no application object or its main window is of another type; GetScanner then
// falls back to a scanner of its own.
MainFrame* TheMainFrame() {
    CWinApp* app = CWinApp::Get();
    return app ? dynamic_cast<MainFrame*>(app->GetMainWnd()) : nullptr;
}

// The first network adapter's IPv4 address other than loopback; empty when none.
std::string FirstAdapterAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
        // An entry can come without an address, so that is tested before the family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        found = text;
    }
    freeifaddrs(list);
    return found;
}

// Takes the close box's event before the base dialog turns it into a cancel.
class CloseBox : public QObject {
public:
    // Being a QObject child, the filter is deleted with its parent, so the constructor below does
    // not keep a pointer to it.
    CloseBox(QObject* parent, std::function<void()> onClose) : QObject(parent), m_onClose(std::move(onClose)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Ignoring the event and returning true keeps the window open, and the callback does the
        // closing with its own result. Close events of a window that is not visible go on as
        // usual. The cast holds because the filter is installed on the dialog alone.
        if (event->type() == QEvent::Close && static_cast<QWidget*>(watched)->isVisible()) {
            event->ignore();
            m_onClose();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClose;
};

// Unlike std::clamp, a value outside the range becomes the fallback and not the nearest limit:
// Clamp(0, 1, 247, 4) gives 4.
int Clamp(int v, int lo, int hi, int fallback) { return v < lo || v > hi ? fallback : v; }

// The words of an image's information page without its markup: a paragraph,
// heading, row or line break starts a new line, scripts and styles are left
// out, the common entities are read; cut to what a message box shows whole.
std::string PageText(const std::string& html) {
    constexpr size_t kMost = 600;
    // Upper changes characters one for one, so positions found in this copy also hold in html.
    const std::string upper = Upper(html);
    std::string out;
    // All text goes through here so that blanks collapse: no space follows a space or line break,
    // no line break follows another, and neither starts the text. For "<p>A &amp; B</p>" the
    // result is "A & B".
    auto put = [&out](char c) {
        if (c == '\n') {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            if (!out.empty() && out.back() != '\n') out += '\n';
        } else if (c == ' ') {
            if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
        } else {
            out += c;
        }
    };
    for (size_t i = 0; i < html.size() && out.size() < kMost;) {
        const char c = html[i];
        if (c == '<') {
            const size_t end = html.find('>', i);
            // A tag that is never closed ends the text here, as nothing after it can be told from
            // markup.
            if (end == std::string::npos) break;
            std::string name;
            for (size_t k = i + 1; k < end; ++k) {
                const unsigned char ch = static_cast<unsigned char>(html[k]);
                if (k == i + 1 && ch == '/') continue;
                if (!std::isalnum(ch)) break;
                name += static_cast<char>(std::tolower(ch));
            }
            const bool closing = i + 1 < html.size() && html[i + 1] == '/';
            i = end + 1;
            if (!closing && (name == "script" || name == "style")) {
                // Searched in the upper-case copy so that a closing tag in any case is found. The
                // position stops at that tag, which the next round reads as an ordinary closing
                // tag; without one the rest of the page is dropped.
                const size_t close = upper.find("</" + Upper(name), i);
                i = close == std::string::npos ? html.size() : close;
                continue;
            }
            // Opening and closing tags are treated alike, so a paragraph breaks the line at both
            // ends; put reduces the double break to one. Other tags become a space, which keeps
            // neighbouring words or cells apart.
            const bool block = name == "p" || name == "br" || name == "div" || name == "tr" || name == "li" ||
                               name == "hr" || (name.size() == 2 && name[0] == 'h' && std::isdigit(static_cast<unsigned char>(name[1])));
            put(block ? '\n' : ' ');
            continue;
        }
        if (c == '&') {
            static const std::pair<const char*, char> kEntities[] = {
                {"&nbsp;", ' '}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
            bool read = false;
            for (const auto& [entity, ch] : kEntities)
                if (html.compare(i, std::strlen(entity), entity) == 0) {
                    put(ch);
                    i += std::strlen(entity);
                    read = true;
                    break;
                }
            // An ampersand that starts none of the listed entities falls through and is kept as a
            // plain character.
            if (read) continue;
        }
        // Line breaks in the page's source count as spaces; new lines come from the tags alone.
        put(std::isspace(static_cast<unsigned char>(c)) ? ' ' : c);
        ++i;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    if (out.size() >= kMost) out += "...";
    return out;
}

}  // namespace

FlashUpgradeDlg::FlashUpgradeDlg(QWidget* parent) : FlashUpgradeDlg(parent, Seams{}) {}

// m_worker is built from m_seams.timing, so m_seams has to be declared ahead of m_worker in the
// class. Without a window the constructor stops early and m_list stays null, which is why the
// methods below test it.
FlashUpgradeDlg::FlashUpgradeDlg(QWidget* parent, Seams seams)
    : ComDlg(IDD, parent), m_seams(std::move(seams)), m_worker(m_seams.timing) {
    QDialog* dlg = Window();
    if (!dlg) return;
    // The scanner writes into a list view and a message box of its own kind,
    // placed where the template has them.
    if (QWidget* placeholder = plat::FindControl(dlg, IDC_LIST)) {
        m_list = new MbScanListView(placeholder->parentWidget());
        m_list->setGeometry(placeholder->geometry());
        m_list->setProperty("ctrlId", IDC_LIST);
        placeholder->hide();
        // The placeholder gives up its control ID, so the new view is the one that carries
        // IDC_LIST.
        placeholder->setProperty("ctrlId", -1);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->setRootIsDecorated(false);
        m_list->setColumnCount(9);
        QStringList titles;
        for (const char* t : kColumns) titles << QString::fromLatin1(t);
        m_list->setHeaderLabels(titles);
        // The given widths, widened where a title would not fit.
        const QFontMetrics fm = m_list->header()->fontMetrics();
        for (int i = 0; i < 9; ++i)
            m_list->setColumnWidth(i, std::max(kWidths[i], fm.horizontalAdvance(QString::fromLatin1(kColumns[i])) + 16));
        m_list->show();
        QObject::connect(m_list, &QTreeWidget::itemSelectionChanged, dlg, [this] { _OnSelectionChanged(); });
        QObject::connect(m_list, &QTreeWidget::itemChanged, dlg, [this](QTreeWidgetItem* item, int) {
            // Judges a row again when its cells change. Setting the icon raises this same signal,
            // so changes made while m_bListUpdating is set are skipped, as is the row that
            // _OnSelectionChanged is working on.
            if (!m_bImageLoaded || m_bListUpdating) return;
            const int row = m_list->indexOfTopLevelItem(item);
            if (row < 0 || row == m_nItemChanging) return;
            const Row r = _Row(row);
            DevInfo d = DecodeItemData(r.data);
            enumFlashState s = _IsDeviceSupportedByFwimage(d, r.address);
            // The image may fit such a device, but a row with an IP address cannot be used for it,
            // so the verdict is overruled.
            if (IsSerialOnly(d, true) && !IsSerialAddress(r.address)) s = FLASH_ISNT_SUPPORTED;
            _SetRowState(row, s);
        });
    }
    if (QWidget* placeholder = plat::FindControl(dlg, IDC_SCAN_STATUS)) {
        m_scanBox = new CHistoryListBox(placeholder->parentWidget());
        m_scanBox->setGeometry(placeholder->geometry());
        placeholder->hide();
        placeholder->setProperty("ctrlId", -1);
        m_scanBox->setProperty("ctrlId", IDC_SCAN_STATUS);
        m_scanBox->show();
    }
    HookButton(IDC_SELECT_FILE, [this] { OnInputFile(); });
    HookButton(IDC_UPGRADE, [this] { OnUpgrade(); });
    HookButton(IDC_EXIT, [this] { OnFlashExit(); });
    HookButton(IDC_FLASH_INFO, [this] { OnFlashInfo(); });
    HookButton(IDC_GO, [this] { Ongo(); });
    HookButton(IDC_IP_CONFIG, [this] { OnIpConfig(); });
    // A field is bounded once the user leaves it (or presses Enter), never
    // while it is typed: a field emptied to retype would become the lowest
    // value at once, and the digits typed after it would stand behind that.
    for (int id : {IDC_START_A, IDC_START_B, IDC_START_C, IDC_START_D, IDC_END_D, IDC_MIN_ID, IDC_MAX_ID}) {
        if (auto* e = qobject_cast<QLineEdit*>(plat::FindControl(dlg, id)))
            QObject::connect(e, &QLineEdit::editingFinished, dlg, [this, id] {
                _ReadRanges();
                const bool changed = id == IDC_MIN_ID || id == IDC_MAX_ID ? _LimitModbusAddress() : _LimitEthernetAddress();
                // The first three start fields are written back even when nothing was bounded, so
                // that text that is not a number is replaced by the value really used and the end
                // fields follow.
                if (changed || id == IDC_START_A || id == IDC_START_B || id == IDC_START_C) _WriteRanges();
            });
    }
    // The network's end fields show what is typed into its start fields.
    for (auto [from, to] : {std::pair{IDC_START_A, IDC_END_A}, {IDC_START_B, IDC_END_B}, {IDC_START_C, IDC_END_C}}) {
        auto* e = qobject_cast<QLineEdit*>(plat::FindControl(dlg, from));
        auto* mirror = qobject_cast<QLineEdit*>(plat::FindControl(dlg, to));
        // textEdited is raised by typing alone and not by setText, so the values _WriteRanges puts
        // in do not run through this connection.
        if (e && mirror) QObject::connect(e, &QLineEdit::textEdited, mirror, &QLineEdit::setText);
    }
    // The close box closes with the OK result, after saving the ranges; Esc
    // does nothing (the base posts FLASH_CLOSE, which this dialog ignores).
    dlg->installEventFilter(new CloseBox(dlg, [this] { OnClose(); }));
    _GetProfileData();
}

// Stops the scanner while the list view and message box it was given still exist.
FlashUpgradeDlg::~FlashUpgradeDlg() { _StopScanner(); }

// Order of choice: the scanner passed in by the creator, the main frame's if it has one, and last
// a scanner of the dialog's own, made on first use and kept for later calls.
MbScannerManager& FlashUpgradeDlg::GetScanner() {
    if (m_seams.scanner) return *m_seams.scanner;
    if (MainFrame* frame = TheMainFrame(); frame && frame->IsScannerManager()) return frame->GetScannerManager();
    if (!m_ownScanner) m_ownScanner = std::make_unique<MbScannerManager>();
    return *m_ownScanner;
}

// Scans m_ranges as they stand; the caller bounds and orders them beforehand. m_bScanning is what
// _StopScanner and the controls go by, so it is also set when the scan function passed in does the
// work.
void FlashUpgradeDlg::_StartScanner() {
    if (m_seams.scan) {
        m_seams.scan(true, m_ranges);
    } else {
        MbScannerManager& s = GetScanner();
        // A scanner of the dialog's own (no main frame) starts its threads first.
        if (!s.IsInitialized()) s.Initialize();
        s.ClearAllFilters();
        s.StartScanner(m_ranges.startA, m_ranges.startB, m_ranges.startC, m_ranges.startD, m_ranges.endC, m_ranges.endD,
                       m_ranges.minId, m_ranges.maxId);
    }
    m_bScanning = TRUE;
}

// Does nothing when no scan runs, so closing, upgrading and the destructor can all call it without
// asking first.
void FlashUpgradeDlg::_StopScanner() {
    if (!m_bScanning) return;
    if (m_seams.scan)
        m_seams.scan(false, m_ranges);
    else
        GetScanner().StopScanner();
    m_bScanning = FALSE;
}

// ------------------------------------------------------------- opening

void FlashUpgradeDlg::DisplayDlg() {
    FlashUpgradeDlg dlg(nullptr);
    const std::string adapter = FirstAdapterAddress();
    if (!adapter.empty()) {
        BYTE a = 0, b = 0, c = 0, d = 0;
        StringAddressToByte(adapter, a, b, c, d);
        // These are defaults: Initialize calls _GetProfileData, and a network saved in the INI
        // file replaces them. They remain where the file has no entry.
        dlg.m_ranges.startA = a, dlg.m_ranges.startB = b, dlg.m_ranges.startC = c, dlg.m_ranges.endC = c;
    }
    dlg.DoModal();
}

// Opens the dialog with a single selectable row and returns the address text that OnOK stored. An
// empty string means that no device was chosen.
std::string FlashUpgradeDlg::GetSingleDevice(const std::string& address, int) {
    FlashUpgradeDlg dlg(nullptr);
    dlg.m_bSingleDevice = TRUE;
    BYTE a = 0, b = 0, c = 0, d = 0;
    StringAddressToByte(address, a, b, c, d);
    dlg.m_ranges.startA = a, dlg.m_ranges.startB = b, dlg.m_ranges.startC = c, dlg.m_ranges.startD = d;
    dlg.m_ranges.endC = c, dlg.m_ranges.endD = d;
    return dlg.DoModal() == IDOK ? dlg.m_strSingleAddress : std::string();
}

// Reads up to four fields separated by dots or line ends. Missing fields are 0, so "10.5" gives
// 10, 5, 0, 0, and larger numbers keep their low byte, so 300 becomes 44. A text without numbers,
// such as "COM 1:", comes out all zero and gets the default address.
void FlashUpgradeDlg::StringAddressToByte(const std::string& text, BYTE& a, BYTE& b, BYTE& c, BYTE& d) {
    int fields[4] = {0, 0, 0, 0};
    int n = 0;
    std::string part;
    for (size_t i = 0; i <= text.size() && n < 4; ++i) {
        // The end of the text acts as one more dot, which closes the last field.
        const char ch = i < text.size() ? text[i] : '.';
        if (ch == '.' || ch == '\r' || ch == '\n') {
            fields[n++] = std::atoi(part.c_str()) & 0xFF;
            part.clear();
        } else {
            part += ch;
        }
    }
    a = static_cast<BYTE>(fields[0]), b = static_cast<BYTE>(fields[1]), c = static_cast<BYTE>(fields[2]),
    d = static_cast<BYTE>(fields[3]);
    if (a == 0 && b == 0 && c == 0 && d == 0) {
        // The transport layer's default device address.
        a = 192, b = 168, c = 1, d = 100;
    }
}

void FlashUpgradeDlg::_GetProfileData() {
    std::string ini;
    GetINIFileName(ini);
    const char* f = ini.c_str();
    // -1 marks a missing entry: the value already in m_ranges, perhaps set by DisplayDlg, then
    // stays.
    const int a = static_cast<int>(GetPrivateProfileLong("Scanner", "EthStartAddrA", -1, f));
    const int b = static_cast<int>(GetPrivateProfileLong("Scanner", "EthStartAddrB", -1, f));
    const int c = static_cast<int>(GetPrivateProfileLong("Scanner", "EthStartAddrC", -1, f));
    if (a != -1) m_ranges.startA = a;
    if (b != -1) m_ranges.startB = b;
    if (c != -1) m_ranges.startC = m_ranges.endC = c;
    // Saved values out of range are replaced by the fallback: a last byte of 300 for the range's
    // end becomes 254, and a highest ID of 0 becomes 4.
    m_ranges.startD = Clamp(static_cast<int>(GetPrivateProfileLong("Scanner", "EthStartAddrD", m_ranges.startD, f)), 1, 254, 1);
    m_ranges.endD = Clamp(static_cast<int>(GetPrivateProfileLong("Scanner", "EthEndAddrD", m_ranges.endD, f)), 1, 254, 254);
    m_ranges.minId = Clamp(static_cast<int>(GetPrivateProfileLong("Modbus", "MinNode", m_ranges.minId, f)), 1, 247, 1);
    m_ranges.maxId = Clamp(static_cast<int>(GetPrivateProfileLong("Modbus", "MaxNode", m_ranges.maxId, f)), 1, 247, 4);
}

// The end's third byte has no entry of its own, because _GetProfileData sets it together with the
// start's.
void FlashUpgradeDlg::_SaveProfileData() {
    std::string ini;
    GetINIFileName(ini);
    const char* f = ini.c_str();
    WritePrivateProfileInt("Scanner", "EthStartAddrA", m_ranges.startA, f);
    WritePrivateProfileInt("Scanner", "EthStartAddrB", m_ranges.startB, f);
    WritePrivateProfileInt("Scanner", "EthStartAddrC", m_ranges.startC, f);
    WritePrivateProfileInt("Scanner", "EthStartAddrD", m_ranges.startD, f);
    WritePrivateProfileInt("Scanner", "EthEndAddrD", m_ranges.endD, f);
    WritePrivateProfileInt("Modbus", "MinNode", m_ranges.minId, f);
    WritePrivateProfileInt("Modbus", "MaxNode", m_ranges.maxId, f);
}

// Moves each byte to its nearest limit and tells whether anything changed, so the caller knows to
// write the fields again. The last byte stays within 1 to 254. Start and end are not put in order
// here.
BOOL FlashUpgradeDlg::_LimitEthernetAddress() {
    const Ranges before = m_ranges;
    m_ranges.startA = std::clamp(m_ranges.startA, 1, 254);
    m_ranges.startB = std::clamp(m_ranges.startB, 0, 255);
    m_ranges.startC = std::clamp(m_ranges.startC, 0, 255);
    m_ranges.endC = std::clamp(m_ranges.endC, 0, 255);
    m_ranges.startD = std::clamp(m_ranges.startD, 1, 254);
    m_ranges.endD = std::clamp(m_ranges.endD, 1, 254);
    return std::memcmp(&before, &m_ranges, sizeof before) != 0;
}

// Bounds both IDs to 1 to 247 but leaves their order alone: swapping while the user is still
// editing would move the numbers between the fields. Ongo orders them before a scan.
BOOL FlashUpgradeDlg::_LimitModbusAddress() {
    const Ranges before = m_ranges;
    m_ranges.minId = std::clamp(m_ranges.minId, 1, 247);
    m_ranges.maxId = std::clamp(m_ranges.maxId, 1, 247);
    return std::memcmp(&before, &m_ranges, sizeof before) != 0;
}

void FlashUpgradeDlg::_WriteRanges() {
    auto put = [this](int id, int v) {
        if (auto* e = qobject_cast<QLineEdit*>(plat::FindControl(Window(), id))) e->setText(QString::number(v));
    };
    put(IDC_START_A, m_ranges.startA);
    put(IDC_START_B, m_ranges.startB);
    put(IDC_START_C, m_ranges.startC);
    put(IDC_START_D, m_ranges.startD);
    // The end's first three bytes repeat the start's, as a scan covers the last byte within one
    // network.
    put(IDC_END_A, m_ranges.startA);
    put(IDC_END_B, m_ranges.startB);
    put(IDC_END_C, m_ranges.startC);
    put(IDC_END_D, m_ranges.endD);
    put(IDC_MIN_ID, m_ranges.minId);
    put(IDC_MAX_ID, m_ranges.maxId);
}

void FlashUpgradeDlg::_ReadRanges() {
    auto get = [this](int id, int& v) {
        // Text that is not a number, or an empty field, gives 0, which the limit methods then
        // raise to the lowest value allowed. A control that is not found leaves its value alone.
        if (auto* e = qobject_cast<QLineEdit*>(plat::FindControl(Window(), id))) v = e->text().toInt();
    };
    get(IDC_START_A, m_ranges.startA);
    get(IDC_START_B, m_ranges.startB);
    get(IDC_START_C, m_ranges.startC);
    m_ranges.endC = m_ranges.startC;
    get(IDC_START_D, m_ranges.startD);
    get(IDC_END_D, m_ranges.endD);
    get(IDC_MIN_ID, m_ranges.minId);
    get(IDC_MAX_ID, m_ranges.maxId);
}

void FlashUpgradeDlg::_UpdateControls() {
    std::string ini;
    GetINIFileName(ini);
    // 99 merely stands for a missing entry: anything but an explicit 0 shows the Ethernet fields.
    const bool ethernet = GetPrivateProfileInt("Scanner", "Scan Ethernet", 99, ini.c_str()) != 0;
    for (int id : {IDC_START_A, IDC_START_B, IDC_START_C, IDC_START_D, IDC_END_A, IDC_END_B, IDC_END_C, IDC_END_D,
                   IDC_RANGE_GROUP, IDC_IP_CONFIG, IDC_TEXT_FROM, IDC_TEXT_TO})
        if (QWidget* w = plat::FindControl(Window(), id)) w->setVisible(ethernet);
    // The ranges are locked during a scan, so the fields keep showing what is being scanned.
    for (int id : {IDC_START_A, IDC_START_B, IDC_START_C, IDC_START_D, IDC_END_D, IDC_MIN_ID, IDC_MAX_ID})
        if (QWidget* w = plat::FindControl(Window(), id)) w->setEnabled(!m_bScanning);
    for (int id : {IDC_END_A, IDC_END_B, IDC_END_C})
        if (QWidget* w = plat::FindControl(Window(), id)) w->setEnabled(false);
}

void FlashUpgradeDlg::OnInitDialog() {
    ComDlg::OnInitDialog();
    // Without a running timer after the base's set-up the dialog goes no further, and no scan is
    // started.
    if (!IsTimerRunning()) return;
    if (QWidget* w = plat::FindControl(Window(), IDC_UPGRADE)) w->setEnabled(false);
    Initialize();
    _UpdateControls();
}

// Prepares the list and starts the first scan. The scanner must know the list view and the message
// box before it starts, since it writes its findings there; with a scan function passed in,
// neither is handed over.
BOOL FlashUpgradeDlg::Initialize() {
    m_bInitialized = FALSE;
    _GetProfileData();
    m_bScanning = FALSE;
    if (m_list && !m_seams.scan) {
        GetScanner().SetListView(m_list->GetSafeHwnd());
        if (m_scanBox) GetScanner().SetMsgListBox(m_scanBox->GetSafeHwnd());
    }
    if (m_bSingleDevice && m_list) m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    UpdateList();
    if (QWidget* w = plat::FindControl(Window(), IDC_SELECT_FILE)) w->setFocus();
    m_bListUpdating = FALSE;
    m_bInitialized = TRUE;
    // Started after the list flags are reset, so rows that arrive are judged as normal changes.
    _StartScanner();
    _WriteRanges();
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashUpgradeDlg::Initialize] Start scanning");
    return TRUE;
}

// The scanner reports progress with the ID in wParam and the last ID in lParam; an update message
// has the whole list judged again.
LRESULT FlashUpgradeDlg::OnFlashMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == FlashMsg::FLASH_STATUS()) {
        if (auto* e = qobject_cast<QLineEdit*>(plat::FindControl(Window(), IDC_STATUS)))
            e->setText(QString::asprintf("Scanning ID %d of %d", static_cast<int>(wParam), static_cast<int>(lParam)));
        return 0;
    }
    if (msg == FlashMsg::FLASH_UPDATE()) UpdateList();
    // FLASH_CLOSE (Esc) and FLASH_CHANGE do nothing here: Esc does not close the dialog.
    return 0;
}

// Switches between scanning and not scanning. The button is disabled until the switch is complete,
// so a second click cannot interrupt it.
void FlashUpgradeDlg::Ongo() {
    QWidget* go = plat::FindControl(Window(), IDC_GO);
    if (go) go->setEnabled(false);
    if (m_bScanning) {
        _StopScanner();
        if (auto* b = qobject_cast<QAbstractButton*>(go)) b->setText("Start Scan");
    } else {
        if (m_list) m_list->clear();
        _ReadRanges();
        // What is scanned is what the fields show, bounded as leaving them would.
        _LimitEthernetAddress();
        _LimitModbusAddress();
        // A range entered backwards is turned round: 20 to 5 is scanned as 5 to 20. The fields are
        // written afterwards and show the new order.
        if (m_ranges.maxId < m_ranges.minId) std::swap(m_ranges.maxId, m_ranges.minId);
        _WriteRanges();
        if (auto* b = qobject_cast<QAbstractButton*>(go)) b->setText("Stop Scan");
        _StartScanner();
    }
    _UpdateControls();
    if (go) go->setEnabled(true);
}

void FlashUpgradeDlg::OnIpConfig() {
    // The PC's adapters are shown; they are configured with the desktop's own tools.
    const std::string address = FirstAdapterAddress();
    InfoBox(address.empty() ? "This PC has no network adapter with an IPv4 address."
                            : ("The first network adapter of this PC has the address " + address + ".").c_str(),
            0);
}

// ---------------------------------------------------------------- list

FlashUpgradeDlg::Row FlashUpgradeDlg::_Row(int index) const {
    // An index outside the list gives a default row instead of failing. The address is upper-cased
    // here, so later code can rely on "COM" in capitals.
    Row r;
    if (!m_list || index < 0 || index >= m_list->GetItemCount()) return r;
    r.address = Upper(m_list->GetItemText(index, 0));
    r.modbusId = static_cast<WORD>(std::atoi(m_list->GetItemText(index, 1).c_str()));
    r.data = m_list->GetItemData(index);
    return r;
}

bool FlashUpgradeDlg::IsRowSelected(int row) const {
    return m_list && m_list->selectionModel()->isRowSelected(row, QModelIndex());
}

// The scanner can add rows after m_rowStates was last filled; such a row counts as not supported
// until it is judged.
FlashUpgradeDlg::enumFlashState FlashUpgradeDlg::GetRowState(int row) const {
    return row >= 0 && static_cast<size_t>(row) < m_rowStates.size() ? m_rowStates[row] : FLASH_ISNT_SUPPORTED;
}

// The row must not be negative. The vector grows as needed, with rows in between counted as not
// supported.
void FlashUpgradeDlg::_SetRowState(int row, enumFlashState state) {
    if (m_rowStates.size() <= static_cast<size_t>(row)) m_rowStates.resize(row + 1, FLASH_ISNT_SUPPORTED);
    m_rowStates[row] = state;
    if (QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr) {
        // The former flag is restored and not simply cleared, because UpdateList calls this in a
        // loop with the flag already set.
        const bool was = m_bListUpdating;
        m_bListUpdating = TRUE;
        item->setIcon(0, FlashStateIcon(state));
        m_bListUpdating = was;
    }
}

// Tells whether the lock was obtained within the time-out. UpdateList goes on either way but
// unlocks only what it has locked. m_nLocks counts attempts, successful or not.
bool FlashUpgradeDlg::_DisplayLock() {
    ++m_nLocks;
    return m_displayMutex.Lock(m_nLockTimeOut);
}

void FlashUpgradeDlg::_DisplayUnlock() {
    ++m_nUnlocks;
    m_displayMutex.Unlock();
}

// Judges every row against the image and counts those that can be upgraded. It forgets the stored
// single address, as the list may no longer contain it.
void FlashUpgradeDlg::UpdateList() {
    m_bListUpdating = TRUE;
    m_strSingleAddress.clear();
    const bool locked = _DisplayLock();
    m_nUpgradable = 0;
    const int rows = m_list ? m_list->GetItemCount() : 0;
    m_rowStates.assign(rows, FLASH_ISNT_SUPPORTED);
    for (int i = 0; i < rows; ++i) {
        const Row r = _Row(i);
        DevInfo d = DecodeItemData(r.data);
        enumFlashState s = _IsDeviceSupportedByFwimage(d, r.address);
        if (IsSerialOnly(d, true) && !IsSerialAddress(r.address)) s = FLASH_ISNT_SUPPORTED;
        _SetRowState(i, s);
        if (s == FLASH_OK || s == FLASH_INFO) ++m_nUpgradable;
    }
    if (QWidget* w = plat::FindControl(Window(), IDC_UPGRADE)) w->setEnabled(m_nUpgradable != 0);
    // Cleared before the selection is checked below, because _OnSelectionChanged returns at once
    // while the flag is set.
    m_bListUpdating = FALSE;
    if (locked) _DisplayUnlock();
    // Rows that can no longer be upgraded do not stay selected.
    _OnSelectionChanged();
}

void FlashUpgradeDlg::_OnSelectionChanged() {
    // Without an image any row may be chosen: the image chosen next decides.
    if (!m_list || m_bListUpdating || !m_bImageLoaded) return;
    // Deselecting a row raises the selection signal again; the flag stops that call. The loop runs
    // over a copy of the selection, so taking rows out of it does no harm.
    m_bListUpdating = TRUE;
    std::vector<std::string> refused;
    for (QTreeWidgetItem* item : m_list->selectedItems()) {
        const int row = m_list->indexOfTopLevelItem(item);
        m_nItemChanging = row;
        const std::string reason = RefusalReason(row);
        if (!reason.empty()) {
            m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                             QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            // The row's address without the scanner's colon ("COM 1:").
            std::string address = m_list->GetItemText(row, 0);
            while (!address.empty() && (address.back() == ':' || address.back() == ' ')) address.pop_back();
            refused.push_back("The device at " + address + " (ID " + m_list->GetItemText(row, 1) + "): " + reason);
        }
        m_nItemChanging = -1;
    }
    m_bListUpdating = FALSE;
    // The reasons are gathered and shown in one box, so choosing ten unsuitable rows does not
    // bring up ten messages.
    if (!refused.empty()) _TellRefused(refused);
}

// An empty text means the row may be selected, which also covers a missing image and a row outside
// the list. Otherwise the text goes to the user as it is.
std::string FlashUpgradeDlg::RefusalReason(int row) {
    if (!m_bImageLoaded || !m_list || row < 0 || row >= m_list->GetItemCount()) return {};
    const Row r = _Row(row);
    const DevInfo d = DecodeItemData(r.data);
    std::vector<BYTE> chapters;
    const enumFlashState s = _IsDeviceSupportedByFwimage(d, r.address, &chapters);
    if (s == FLASH_OK || s == FLASH_INFO) {
        if (IsSerialOnly(d, true) && !IsSerialAddress(r.address))
            return "This device is upgraded over its serial port only: choose it in the list on its COM port.";
        return {};
    }
    if (s == FLASH_ISNT_SUPPORTED) return "This device is not compatible with the flash file you have selected.";
    // Prevented: the image's own pages of the tests that said no tell why.
    std::string reason = "NOT FLASHABLE";
    // Several tests can name the same page. Sorting brings equal numbers together for std::unique:
    // 4, 2, 4 becomes 2, 4, and each page is quoted once.
    std::sort(chapters.begin(), chapters.end());
    chapters.erase(std::unique(chapters.begin(), chapters.end()), chapters.end());
    const CFwimage& image = m_worker.GetFwimage();
    for (BYTE c : chapters)
        if (c < image.GetChapterCount())
            if (const std::string text = PageText(image.GetChapter(c)); !text.empty()) reason += "\n" + text;
    return reason;
}

// The text is captured by value, because the caller's list is gone by the time the box is shown.
void FlashUpgradeDlg::_TellRefused(const std::vector<std::string>& devices) {
    std::string text = "The flash file " + m_strImageName + " cannot upgrade every device chosen.";
    for (const std::string& d : devices) text += "\n\n" + d;
    // Shown once the selection change (a click, a key, a refreshed list) has
    // ended; the box belongs to this dialog, and goes with it.
    QTimer::singleShot(0, Window(), [text] { plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING); });
}

// Keeps the upgrade button in step with the selection while the dialog is idle. During a file
// choice or an upgrade it must stay out, or it would enable the button in the middle of the work.
void FlashUpgradeDlg::OnTimer() {
    if (!m_bIdle) return;
    const bool any = m_list && !m_list->selectedItems().isEmpty();
    if (QWidget* w = plat::FindControl(Window(), IDC_UPGRADE)) w->setEnabled(m_bImageLoaded && any);
}

// --------------------------------------------------------------- image

std::string FlashUpgradeDlg::_ChooseFile() {
    if (m_seams.chooseFile) return m_seams.chooseFile();
    return ChooseFlashImageFile(Window());
}

void FlashUpgradeDlg::OnInputFile() {
    // Cleared before the chooser opens, so cancelling it leaves the dialog without an image to
    // upgrade from.
    m_bImageLoaded = FALSE;
    QWidget* upgrade = plat::FindControl(Window(), IDC_UPGRADE);
    QWidget* select = plat::FindControl(Window(), IDC_SELECT_FILE);
    if (upgrade) upgrade->setEnabled(false);
    if (select) select->setEnabled(false);
    m_bIdle = FALSE;
    const std::string path = _ChooseFile();
    if (path.empty()) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashUpgradeDlg::OnInputFile] Failed to get file name.");
    } else {
        RememberFlashImageFile(path);
        OpenFwimage(path);
    }
    if (select) {
        select->setEnabled(true);
        select->setFocus();
    }
    m_bIdle = TRUE;
}

// Loads an image and prepares the worker for it. The list is judged again even after a failure, so
// that no row keeps a verdict from the former image.
BOOL FlashUpgradeDlg::OpenFwimage(const std::string& path) {
    m_bImageLoaded = FALSE;
    CFwimage& image = m_worker.GetFwimage();
    const bool loaded = LoadFlashImage(image, path, "[FlashUpgradeDlg::OnInputFile]");
    // The worker's lists hold pointers into the image, so they are emptied after each load and
    // filled again only when it succeeded.
    m_worker.GetApps().clear();
    m_worker.GetScripts().clear();
    if (loaded) {
        for (UINT i = 0; i < image.GetApplicationCount(); ++i) m_worker.GetApps().push_back({&image.GetApplication(i), 0});
        for (UINT i = 0; i < image.GetScriptCount(); ++i) m_worker.GetScripts().push_back({&image.GetScript(i), 0});
    } else {
        ErrorBox(14100, 14061);
    }
    // One script is enough: OnUpgrade then plays scripts alone and does not build one from the
    // applications.
    m_bScriptMode = !m_worker.GetScripts().empty();
    // For a path without a slash, npos + 1 is 0 and the whole path is the name.
    m_strImageName = plat::PathText(path.substr(path.find_last_of('/') + 1));
    if (image.IsLoaded()) m_bImageLoaded = TRUE;
    UpdateList();
    _WriteRanges();
    return m_bImageLoaded;
}

// ------------------------------------------------------------- upgrade

void FlashUpgradeDlg::OnUpgrade() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashUpgradeDlg::OnUpgrade] Start Flash Upgrade");
    QWidget* upgrade = plat::FindControl(Window(), IDC_UPGRADE);
    if (upgrade) upgrade->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    _StopScanner();
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashUpgradeDlg::OnUpgrade] Scanner stopped");
    m_bIdle = FALSE;
    m_strSingleAddress.clear();

    // A copy of what the upgrade needs from a row. The worker is given pointers to record and
    // identity, so the vector is filled completely before the first device starts and does not
    // grow afterwards.
    struct Device {
        std::string address;
        DevInfo identity;
        FshDevInfo record;
    };
    std::vector<Device> devices;
    if (m_list) {
        for (int i = 0; i < m_list->GetItemCount(); ++i) {
            if (!IsRowSelected(i)) continue;
            const Row r = _Row(i);
            tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashUpgradeDlg::OnUpgrade] Selected Device for Flash %s=%d~%d,%d,%d,%d",
                                           r.address.c_str(), r.modbusId, static_cast<int>(r.data >> 24 & 0xFF),
                                           static_cast<int>(r.data >> 16 & 0xFF), static_cast<int>(r.data >> 8 & 0xFF),
                                           static_cast<int>(r.data & 0xFF));
            devices.push_back({r.address, DecodeItemData(r.data), FshDevInfo(r.modbusId)});
        }
    }
    // Every way out of the upgrade gives the dialog back in working order.
    struct Restore {
        FlashUpgradeDlg& d;
        // Runs at each return below, also when nothing was selected. It takes back the wait cursor
        // and starts scanning again, so a new way out needs no clean-up of its own.
        ~Restore() {
            d.m_bIdle = TRUE;
            d.CleanUp();
            d._StartScanner();
            if (QWidget* w = plat::FindControl(d.Window(), IDC_UPGRADE)) w->setEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } restore{*this};
    if (devices.empty()) {
        WarningBox(14111, 14112);
        tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashUpgradeDlg::OnUpgrade] No Devices selected for Flash");
        return;
    }
    UpgradeGuard guard;
    // A device whose playback ends by an exception is reported; the next one is still upgraded.
    const auto playback = [this](const Device& device, std::vector<FlashProcess::tagScriptList>& play) {
        try {
            m_worker.PlaybackScript(device.address, play);
        } catch (...) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashUpgradeDlg::OnUpgrade] Device %s ended by an exception",
                                           device.address.c_str());
            // A device that refused or missed the upgrade's first questions
            // (not in its boot loader, say) is named with what it answered.
            const std::string& failure = m_worker.GetFailureText();
            if (!failure.empty())
                ErrorBox(failure.c_str(), 14106, 14110);
            else
                InfoBox(14102);
        }
    };
    if (m_bScriptMode) {
        for (Device& device : devices) {
            std::vector<FlashProcess::tagScriptList> play;
            // The worker reads the device through these pointers, so they are set before its
            // playback begins.
            m_worker.SetCurrentDevice(&device.record, &device.identity, device.record.m_nAddress);
            for (size_t i = 0; i < m_worker.GetScripts().size(); ++i) {
                CScript& script = *m_worker.GetScripts()[i].pScript;
                // The result of the signature test carries the action in its high byte; the shift
                // drops the rest.
                const BYTE action = static_cast<BYTE>(
                    script.TestSignature(device.identity.GetProductGroup(), device.identity.GetProductSubGroup(),
                                         device.identity.GetOption1ID(), device.identity.GetOption2ID(),
                                         device.identity.GetOption3ID()) >> 8);
                // A script whose tests forbid the device is never played on it.
                const enumFlashState judged = _IsDeviceSupportedByScript(i, device.identity);
                // Two conditions have to hold: the script names the device or has no signature
                // tests at all, and the overall verdict for it allows flashing. Scripts keep the
                // order they have in the image.
                if ((action == CAction::YES || action == CAction::INFO || script.GetSignaturesArray().empty()) &&
                    (judged == FLASH_OK || judged == FLASH_INFO))
                    play.push_back(m_worker.GetScripts()[i]);
            }
            playback(device, play);
        }
        return;
    }
    CScript script;
    // The list points to the one script object, so refilling that script for each device is
    // enough.
    std::vector<FlashProcess::tagScriptList> play{{&script, 0}};
    for (Device& device : devices) {
        script.RemoveAllScripLines();
        // These devices cannot be upgraded from an image without scripts. The user is told, and
        // the loop moves on to the next device.
        if (device.identity.IsVyxPModule() || device.identity.GetOption1ID() == 9) {
            const char* text = device.identity.IsVyxPModule() ? "Bad Flash file, VyxP requires a flash file with scripts"
                                                              : "Bad Flash file, Xol_Vireo requires a flash file with scripts";
            plat::MessageBox(text, {}, MB_OK | MB_ICONSTOP);
            tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashUpgradeDlg::OnUpgrade]%s", text);
            continue;
        }
        m_worker.SetCurrentDevice(&device.record, &device.identity, device.record.m_nAddress);
        if (IsSerialAddress(device.address)) {
            // The device's own port, not the user's saved setting.
            m_worker.GetTransport().SetSerialPort(std::atoi(device.address.c_str() + 3));
            m_worker.GetTransport().SetMode(CTransportLayer::MODE_SERIAL, FALSE);
        } else {
            // The check connects on the device's own path.
            m_worker.GetTransport().SetMode(CTransportLayer::MODE_TCP, FALSE);
            m_worker.GetTransport().SetIpAddress(device.address);
        }
        // A failed check ends the whole upgrade, the remaining devices included, unlike an
        // exception during playback, after which the next device still gets its turn.
        if (!m_worker.ConnectCheck()) {
            char text[256];
            std::snprintf(text, sizeof text, LoadMessageString(14103).c_str(),
                          static_cast<unsigned long>(device.record.m_nAddress));
            ErrorBox(text, 14103, 14110);
            return;
        }
        // One load line for each application, in the order of the image.
        for (UINT i = 0; i < m_worker.GetApps().size(); ++i) script.AddScriptLine(CScript::LOAD_BINARY, i);
        playback(device, play);
    }
}

// ---------------------------------------------------------- information

void FlashUpgradeDlg::OnFlashInfo() {
    // Ignored while the dialog is busy. The timer is held off as long as the information dialog is
    // open.
    if (m_bBusy) return;
    const std::vector<FlashInfoPages::Device> rows = FlashInfoPages::Rows(*this);
    m_bIdle = FALSE;
    FlashInfoDlg dlg(Window());
    FlashInfoPages::Build(dlg, m_worker.GetFwimage(), rows);
    dlg.DoModal();
    m_bIdle = TRUE;
}

// -------------------------------------------------------------- closing

void FlashUpgradeDlg::_Close(int result) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    _StopScanner();
    if (m_list) m_list->clear();
    // Timer and connection are let go before the dialog ends, so nothing fires into a closing
    // window.
    if (m_bListUpdating || m_pLink || m_bBusy || IsTimerRunning()) {
        m_bIdle = FALSE;
        KillTimer();
        DisconnectFromDevice();
    }
    // The fields are saved as the user left them, without bounding; _GetProfileData checks the
    // last bytes and the IDs when it reads them back.
    _ReadRanges();
    _SaveProfileData();
    QApplication::restoreOverrideCursor();
    EndDialog(result);
}

void FlashUpgradeDlg::OnFlashExit() {
    // Disabled first, so a second click cannot start another close.
    if (QWidget* w = plat::FindControl(Window(), IDC_EXIT)) w->setEnabled(false);
    _Close(IDCANCEL);
}

void FlashUpgradeDlg::OnClose() { _Close(IDOK); }

// Unlike _Close, this does not save the ranges. In single-device mode it stores the address of the
// first selected row as the list shows it, without the upper-casing of _Row, for GetSingleDevice
// to return.
void FlashUpgradeDlg::OnOK() {
    _StopScanner();
    if (m_bSingleDevice && m_list) {
        const auto selected = m_list->selectedItems();
        m_strSingleAddress = selected.isEmpty() ? std::string() : plat::FromQString(selected.front()->text(0));
    }
    EndDialog(IDOK);
}
