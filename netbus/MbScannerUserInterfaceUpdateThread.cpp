/*
 * Fills the device list from the records the scanners keep. Each pass of DoWork takes a copy of
 * the scanner list, visits the scanners in turn, filters their records and then inserts, refreshes
 * or deletes one row per record, using ComposeDisplay for the texts. Other threads steer it
 * through atomic flags: the checks between window requests turn a stop or a hold into an exception
 * that DoWork catches, so a walk can end between two columns of a row. m_lock guards the scanner
 * and filter lists and is held only for short copies, searches and edits, not while a window
 * message is under way.
 */
#include "netbus/MbScannerUserInterfaceUpdateThread.h"

#include "netbus/MbProductNames.h"
#include "netbus/MbScannerBase.h"
#include "netbus/MbScannerManager.h"
#include "platform/listctlmsgs.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

// The list view went away while the updater wrote to it.
struct ListViewGone : std::runtime_error {
    ListViewGone() : std::runtime_error("list view is gone") {}
};

// Declared apart from the definition because GCC takes the format attribute only on a declaration;
// with it the compiler checks the arguments of each call.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer results are cut to 255 characters; the callers here format single numbers and short
    // version texts.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Column text and short name of a drive of the register-mapped range.
void RkName(int productId, std::string& column, std::string& shortName) {
    // The tables are tried in a fixed order and the first hit wins, so an id known to several gets
    // the earliest name. Only the frame models give two different texts: the column has a space
    // between family and model, the short name has none. An id that no table knows still gets a
    // "Custom" name, so both outputs are set on every path.
    std::string model;
    if (MbCatalog::PlrModelText(productId, model)) {
        column = shortName = model;
    } else if (productId <= MbCatalog::kLastScannedRkProductId && MbCatalog::RkFrameModelText(productId, model)) {
        column = std::string(MbCatalog::FamilyName(1, 4)) + " " + model;
        shortName = std::string(MbCatalog::FamilyName(1, 4)) + model;
    } else if (MbCatalog::RkSmallFrameModelText(productId, model)) {
        column = shortName = std::string(MbCatalog::FamilyName(1, 4)) + " " + model;
    } else {
        column = shortName = std::string("Custom ") + MbCatalog::FamilyName(1, 4);
    }
}

// Unpacks up to four characters from a number, highest byte first, and ends at the first zero
// byte: 0x312E3200 gives "1.2", and 0 gives an empty text.
std::string FourChars(uint32_t v) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((v >> shift) & 0xFF);
        if (c == '\0') break;
        s.push_back(c);
    }
    return s;
}

}  // namespace

MbScannerUserInterfaceUpdateThread::MbScannerUserInterfaceUpdateThread() : MbThinThread(0) {
    if (gpManager.load()) m_masterLock.SetKey(MbScannerManager::GetMutexKey());
}

// The thread must end here and not in the base destructor: DoWork is an override and uses members
// of this class, which are gone by the time the base destructor runs.
MbScannerUserInterfaceUpdateThread::~MbScannerUserInterfaceUpdateThread() {
    Stop();
    JoinThread();
}

void MbScannerUserInterfaceUpdateThread::SetWindowHandles(HWND listView, HWND msgListBox) {
    m_listView = listView;
    m_msgListBox = msgListBox;
}

void MbScannerUserInterfaceUpdateThread::EnableScanner(BOOL enable) {
    // The flag is set before the thread is released, so the cycle that starts finds it on. When
    // disabling, the flag ends a walk under way at its next check, and the hold keeps a new cycle
    // from starting.
    m_enabled = enable ? TRUE : FALSE;
    if (enable == TRUE)
        ReleaseThread();
    else
        HoldThread();
}

// Keeps a plain pointer and takes no ownership; the scanner must outlive every walk that may have
// copied it.
void MbScannerUserInterfaceUpdateThread::AddScanner(MbScannerBase* scanner) {
    std::lock_guard<std::mutex> g(m_lock);
    m_scanners.push_back(scanner);
}

// Empties the shared list only. A walk under way goes on with its own copy, so the updater has to
// be idle before the scanners themselves are destroyed.
void MbScannerUserInterfaceUpdateThread::RemoveAllScanners() {
    std::lock_guard<std::mutex> g(m_lock);
    m_scanners.clear();
}

// Returns a copy so that DoWork can walk without holding m_lock. It needs that freedom because
// _FilterDevice takes the same lock, and a std::mutex must not be locked twice by one thread.
std::vector<MbScannerBase*> MbScannerUserInterfaceUpdateThread::GetScanners() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_scanners;
}

// A signature that is already present is not added again. As soon as one show filter exists, the
// hide filters no longer count; see _FilterDevice.
void MbScannerUserInterfaceUpdateThread::AddFilter(int group, int subgroup, int productId, int option1, int option2,
                                                   int option3) {
    const tagSignature s{group, subgroup, productId, option1, option2, option3};
    std::lock_guard<std::mutex> g(m_lock);
    if (std::find(m_showFilters.begin(), m_showFilters.end(), s) == m_showFilters.end()) m_showFilters.push_back(s);
}

void MbScannerUserInterfaceUpdateThread::IgnoreFilter(int group, int subgroup, int productId, int option1,
                                                      int option2, int option3) {
    const tagSignature s{group, subgroup, productId, option1, option2, option3};
    std::lock_guard<std::mutex> g(m_lock);
    if (std::find(m_hideFilters.begin(), m_hideFilters.end(), s) == m_hideFilters.end()) m_hideFilters.push_back(s);
}

// Empties the show list alone. The hide list stays as it is and decides again once no show filter
// is left.
void MbScannerUserInterfaceUpdateThread::ClearAllFilters() {
    std::lock_guard<std::mutex> g(m_lock);
    m_showFilters.clear();
}

// Switches the two device classes that _GetSupported assigns; both start switched on. The values
// are read per record, so a change takes effect in the middle of a walk.
void MbScannerUserInterfaceUpdateThread::SetSupported(int first, int second) {
    m_first = first;
    m_second = second;
}

// The flag goes up before the base class is told, so that _Pause and the checks in a running walk
// react at once. It is never cleared, which makes a stop final for this object.
void MbScannerUserInterfaceUpdateThread::Stop() {
    m_stopRequested = true;
    MbThinThread::Stop();
}

// Raises the shared thread count that EndWork lowers, and starts the row positions again from the
// top.
void MbScannerUserInterfaceUpdateThread::StartWork() {
    ++gMbScannerRunningThreads;
    m_nextItem = 0;
}

void MbScannerUserInterfaceUpdateThread::EndWork() { --gMbScannerRunningThreads; }

// Decides whether a device may be listed. With show filters present, one must match: group,
// subgroup, product and option 1 exactly, while a 0 in option 2 or 3 fits any value. For example,
// the filter 1/4/7/1/0/0 passes product 7 with option 1 equal to 1, whatever the other two options
// are.
BOOL MbScannerUserInterfaceUpdateThread::_FilterDevice(int group, int subgroup, int productId, int option1,
                                                       int option2, int option3) const {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_showFilters.empty()) {
        for (const auto& f : m_showFilters)
            if (f.productGroup == group && f.productSubGroup == subgroup && f.productId == productId &&
                f.option1Id == option1 && (f.option2Id == 0 || f.option2Id == option2) &&
                (f.option3Id == 0 || f.option3Id == option3))
                return TRUE;
        return FALSE;
    }
    // In a hide filter a 0 is a wildcard in every field, unlike in a show filter, so a hide filter
    // of six zeros hides every device.
    auto match = [](int f, int v) { return f == 0 || f == v; };
    for (const auto& f : m_hideFilters)
        if (match(f.productGroup, group) && match(f.productSubGroup, subgroup) && match(f.productId, productId) &&
            match(f.option1Id, option1) && match(f.option2Id, option2) && match(f.option3Id, option3))
            return FALSE;
    return TRUE;
}

// Sorts a device into the first or second class. The subgroup is looked at before option 1:
// subgroup 4 with option 1 equal to 2 is second, not first. A combination that fits no case, such
// as subgroup 1 with option 1 equal to 8, leaves both at 0, and DoWork then lists it under no
// setting of the switches.
void MbScannerUserInterfaceUpdateThread::_GetSupported(int subgroup, int option1, int& first, int& second) {
    first = second = 0;
    if (subgroup == 2) {
        first = 1;
    } else if (subgroup == 4 || subgroup == 5) {
        second = 1;
    } else if (option1 >= 1 && option1 <= 4) {
        first = 1;
    } else if (option1 == 5 || option1 == 6 || option1 == 9 || option1 == 10 || option1 == 11 || option1 == 134) {
        second = 1;
    }
}

// Picks the image index of a row by group, then subgroup, then option 1: 1/4/9 gives 4, 1/1/5
// gives 3 and 1/1/1 gives 2. Any group other than 1 gets image 0.
int MbScannerUserInterfaceUpdateThread::_GetIcon(int group, int subgroup, int option1) {
    if (group != 1) return 0;
    if (subgroup == 2) return 1;
    if (subgroup == 4) return option1 == 9 ? 4 : 0;
    if (subgroup == 5) return 5;
    switch (option1) {
        case 2: case 3: case 4: case 5: case 6: case 10: case 11:
            return 3;
        default:
            return 2;
    }
}

// Builds the row texts without touching a window or any member. Product name, module, options,
// firmware and serial numbers are worked out in turn, and the short text is put together from the
// first three.
MbScanDisplay MbScannerUserInterfaceUpdateThread::ComposeDisplay(const tagDevInfo& d) {
    MbScanDisplay out;
    // Setting a column to an empty text differs from not setting it: _Display clears the first in
    // the list and leaves the old text of the second standing.
    auto set = [&out](int col, const std::string& text) {
        out.columns[col] = text;
        out.written[col] = true;
    };
    // Made from the same six fields as the value DoWork searches for; the two must stay alike or
    // _FindItem no longer recognizes the row.
    out.itemData = MbScannerManager::CreateItemData(d.productGroup, d.productSubGroup, d.productId, d.option1Id,
                                                    d.option2Id, d.option3Id);
    const int group = d.productGroup, sub = d.productSubGroup, pid = d.productId, o1 = d.option1Id;
    const int o2 = d.option2Id, o3 = d.option3Id;

    std::string shortName, letter, model;
    const bool hasModel = MbCatalog::ModelText(group, sub, pid, model);
    if (group == 2 || group == 3) {
        // No short name.
        if (hasModel) set(2, MbCatalog::ProductLineName(group) + (model.empty() ? "" : " " + model));
    } else if (group == 1 && (sub == 1 || sub == 3)) {
        const std::string family = MbCatalog::FamilyName(group, sub);
        // Product id 0 stands for a drive that was not identified. A nonzero id without a model
        // text leaves column 2 unwritten and the short name empty.
        if (pid == 0) {
            set(2, family + " Unknown");
            shortName = family + "???";
        } else if (hasModel) {
            set(2, family + " " + model);
            shortName = family + model;
        }
    } else if (group == 1 && sub == 2) {
        // The letter is used twice: in front of the model in column 2, and further down as the
        // module part of the short text.
        if (const char* variant = MbCatalog::VariantLetter(sub, o1))
            letter = MbCatalog::FamilyName(group, sub) + std::string(variant);
        if (hasModel) {
            set(2, letter + " " + model);
            shortName = model;
        }
    } else if (group == 1 && sub == 4) {
        std::string col;
        RkName(pid, col, shortName);
        set(2, col);
    } else if (group == 1 && sub == 5) {
        std::string suffix;
        // Two values of option 1 have fixed suffixes; the others use their variant text in
        // capitals. Product 0 with option 1 equal to 134 ends in "20x-(P)" in the column, while
        // the short name is just "20?".
        if (o1 == 8) {
            suffix = "I/DN";
        } else if (o1 == 134) {
            suffix = "(P)";
        } else if (const char* variant = MbCatalog::VariantLetter(sub, o1)) {
            // The cast to unsigned char is required, as std::toupper is undefined for negative
            // character values.
            for (const char* c = variant; *c; ++c)
                suffix += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        }
        if (pid == 0 || hasModel) {
            set(2, MbCatalog::FamilyName(group, sub) + (pid == 0 ? std::string("20x") : model) + "-" + suffix);
            shortName = pid == 0 ? "20?" : model;
        }
    }

    // Column 3 is written only outside subgroups 2 and 5. There, option 1 equal to 1 clears the
    // column and adds no tag to the short text, and a module without a name leaves the column as
    // it was.
    std::string moduleShort;
    if (sub == 2) {
        moduleShort = letter;
    } else if (sub != 5) {
        // The Ethernet variants list as the module they extend.
        const int module = MbCatalog::BaseModule(o1);
        if (o1 == 1) {
            set(3, "");
        } else if (const char* name = MbCatalog::ModuleName(module)) {
            set(3, name);
            moduleShort = MbCatalog::ModuleTag(module) + std::string("/");
        }
    }

    std::string options;
    // A fieldbus is listed only when its bit is set in option 2 and its partner bit in option 3.
    // With option 2 equal to 0x07 and option 3 equal to 0x03 the text is "DN,PB,90MHz"; the lowest
    // bit of option 2 chooses the clock. The value -16 suppresses the clock text.
    if (sub != 2 && sub != 5 && (o1 == 5 || o1 == 6 || o1 == 10 || o1 == 11)) {
        // Each fieldbus the module carries, in this order.
        if ((o2 & 0x02) && (o3 & 0x01)) options += "DN,";
        if ((o2 & 0x04) && (o3 & 0x02)) options += "PB,";
        if ((o2 & 0x10) && (o3 & 0x04)) options += "EIP,";
        if (o2 != -16) options += (o2 & 0x01) ? "90MHz" : "64MHz";
    } else if (sub == 5 && (o1 == 4 || o1 == 6)) {
        if ((o2 & 0x02) && (o3 & 0x01)) options = "DN";
        if ((o2 & 0x04) && (o3 & 0x02)) options += options.empty() ? "PB" : ",PB";
    }
    set(4, options);
    out.shortText = moduleShort + shortName + "-" + options;

    // Subgroup 4 holds its firmware as decimal numbers, so a base value of 1234 shows as "12.34".
    // The other subgroups hold up to four packed characters.
    if (sub == 4) {
        set(5, Format("%2.2f", d.baseFirmware / 100.0));
        // The hundreds choose the form of the text: 305 gives "C5", 5123 gives "X123", 8123 gives
        // "A2 RC 3", and values between the ranges, such as 3005, give "30.05". The order of the
        // tests does not matter, since the ranges do not overlap.
        const uint32_t fw = d.optionFirmware, q = fw / 100, r = fw % 100;
        if (q < 27)
            set(6, Format("%c%u", static_cast<char>(64 + q), r));
        else if (q >= 50 && q <= 79)
            set(6, Format("%c%u", static_cast<char>('S' + fw / 1000), fw % 1000));
        else if (q >= 81 && q <= 99)
            set(6, Format("%c%u RC %u", static_cast<char>(q - 16), r / 10, r % 10));
        else
            set(6, Format("%2.2f", fw / 100.0));
    } else {
        set(5, FourChars(d.baseFirmware));
        set(6, FourChars(d.optionFirmware));
    }
    set(7, d.moduleSerial);
    set(8, d.driveSerial);
    return out;
}

// Returns the current list view for one request, or leaves by an exception. The handle is fetched
// anew each time because SetWindowHandles may replace it between two requests.
HWND MbScannerUserInterfaceUpdateThread::_ListViewOrStop() {
    HWND lv = m_listView.load();
    if (!IsWindow(lv)) {
        // A scan stopped while this walk was between two requests (the
        // manager disables the updater before it takes the windows, and the
        // dialog goes after that): the walk ends as a hold, and the next scan
        // finds the updater ready. Only a list view that vanished under a
        // running scan ends the thread.
        _CheckScanner(nullptr);
        Stop();
        throw ListViewGone();
    }
    return lv;
}

// The position is only a wish. The index that the list returns is the one to keep, and it is
// negative when the insertion failed.
int MbScannerUserInterfaceUpdateThread::_InsertItem(int position, const std::string& text, int image) {
    HWND lv = _ListViewOrStop();
    LVITEMA item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = position;
    // The structure has a non-const pointer because it also serves for reading text; an insertion
    // only reads from it, and SendMessage returns before the string goes away.
    item.pszText = const_cast<char*>(text.c_str());
    item.iImage = image;
    return static_cast<int>(SendMessage(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

// SendMessage blocks until the thread that owns the list has handled the request. That thread must
// therefore keep serving messages while it waits for this worker, or both stand still.
void MbScannerUserInterfaceUpdateThread::_SetItemText(int item, int column, const std::string& text) {
    HWND lv = _ListViewOrStop();
    LVITEMA it;
    it.iSubItem = column;
    it.pszText = const_cast<char*>(text.c_str());
    SendMessage(lv, LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

void MbScannerUserInterfaceUpdateThread::_SetItemData(int item, DWORD data) {
    HWND lv = _ListViewOrStop();
    LVITEMA it;
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = static_cast<LPARAM>(data);
    SendMessage(lv, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

// The cut to 32 bits loses nothing, as _SetItemData stores only DWORD values.
DWORD MbScannerUserInterfaceUpdateThread::_GetItemData(int item) {
    HWND lv = _ListViewOrStop();
    LVITEMA it;
    it.mask = LVIF_PARAM;
    it.iItem = item;
    SendMessage(lv, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    return static_cast<DWORD>(it.lParam);
}

// A vanished list view under a running scan gives an empty text here. _FindItem then sees no match
// and its next request, through _ListViewOrStop, ends the walk.
std::string MbScannerUserInterfaceUpdateThread::_GetItemText(int item, int column) {
    HWND lv = m_listView.load();
    if (!IsWindow(lv)) {
        if (m_stopRequested.load() || gpManager.load() == nullptr) throw MbScannerQuickExitException();
        if (!m_enabled.load()) throw MbScannerHoldException();
        return {};
    }
    // The reply counts the characters without the terminator, so size - 1 may mean a cut text and
    // the read is repeated with twice the room. A text of exactly 255 characters is thus read
    // again with 512. The limit of 1 << 20 makes sure the loop ends.
    for (int size = 256;; size *= 2) {
        std::vector<char> buffer(static_cast<size_t>(size), '\0');
        LVITEMA it;
        it.iSubItem = column;
        it.pszText = buffer.data();
        it.cchTextMax = size;
        const LRESULT n = SendMessage(lv, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
        if (n < size - 1 || size >= (1 << 20)) return std::string(buffer.data());
    }
}

// Starting from -1 gives the first row; a result of -1 means there is no further one.
int MbScannerUserInterfaceUpdateThread::_GetNextItem(int item, UINT flags) {
    HWND lv = _ListViewOrStop();
    return static_cast<int>(SendMessage(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(item), static_cast<LPARAM>(flags)));
}

void MbScannerUserInterfaceUpdateThread::_DeleteItem(int item) {
    HWND lv = _ListViewOrStop();
    SendMessage(lv, LVM_DELETEITEM, static_cast<WPARAM>(item), 0);
}

// Looks for the row by content, since a remembered index goes stale when rows above it are
// deleted. Item data, path and Modbus id must all agree. The data is compared first, which spares
// two text requests for most mismatches.
int MbScannerUserInterfaceUpdateThread::_FindItem(DWORD data, const std::string& path, int id) {
    const std::string idText = Format("%d", id);
    for (int item = _GetNextItem(-1, LVNI_ALL); item >= 0; item = _GetNextItem(item, LVNI_ALL)) {
        if (_GetItemData(item) == data && _GetItemText(item, 0) == path && _GetItemText(item, 1) == idText)
            return item;
    }
    return -1;
}

// Without a message box the text is dropped. Leading white space is skipped, and a text with
// nothing else in it is not posted.
void MbScannerUserInterfaceUpdateThread::_Msg(const char* format, ...) {
    HWND box = m_msgListBox.load();
    if (!IsWindow(box)) return;
    char buffer[2560];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    const char* text = buffer;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    if (*text) SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Writes columns 2 to 8; DoWork itself supplies column 0 at the insertion and column 1 before this
// call. A stop or hold may break in between columns, and the next walk that reaches the record
// writes the row again.
std::string MbScannerUserInterfaceUpdateThread::_Display(int item, const tagDevInfo& info) {
    const MbScanDisplay d = ComposeDisplay(info);
    for (int col = 2; col <= 8; ++col) {
        if (col == 5 || col == 7 || col == 3 || col == 4) _CheckScanner(nullptr);
        if (d.written[col]) _SetItemText(item, col, d.columns[col]);
    }
    if (d.itemData != 0) _SetItemData(item, d.itemData);
    return d.shortText;
}

// Turns the state of the flags into control flow: a stop, or a missing manager, wins over a hold.
// The argument is not looked at, so passing nullptr is equivalent.
void MbScannerUserInterfaceUpdateThread::_CheckScanner(MbScannerBase*) {
    if (m_stopRequested.load() || gpManager.load() == nullptr) throw MbScannerQuickExitException();
    if (!m_enabled.load()) throw MbScannerHoldException();
}

// Sleeps in slices of at most 5 ms so that a stop or hold is noticed quickly. It returns early
// without throwing, which leaves the reaction to the caller's next check.
void MbScannerUserInterfaceUpdateThread::_Pause(DWORD ms) {
    const DWORD end = GetSystemTick() + ms;
    while (!m_stopRequested.load() && m_enabled.load()) {
        // The signed difference stays right when the tick counter wraps: a 50 ms pause begun at
        // 0xFFFFFFF0 ends at 0x22, and at 0xFFFFFFFA it still has 40 ms left.
        const int32_t left = static_cast<int32_t>(end - GetSystemTick());
        if (left <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int32_t>(left, 5)));
    }
}

// One cycle walks over the scanners again and again until there are none, or until a stop, a hold
// or an error ends it.
void MbScannerUserInterfaceUpdateThread::DoWork() {
    try {
        for (;;) {
            std::vector<MbScannerBase*> scanners = GetScanners();
            // Also keeps the division by the number of scanners further down from dividing by
            // zero.
            if (scanners.empty()) return;
            bool restart = false;
            for (size_t i = 0; i < scanners.size() && !restart; ++i) {
                if (!m_enabled.load() || m_stopRequested.load()) return;
                MbScannerBase* s = scanners[i];
                const int state = s->GetThreadState();
                if (state == eWaitCycle || state == eDoWork) {
                    // A deadline counts only while the port is being opened; the signed difference
                    // again allows for a wrap of the tick counter.
                    if (s->IsOpening() && static_cast<int32_t>(GetSystemTick() - s->GetOpenDeadline()) > 0) {
                        const std::string path = s->GetPath();
                        _Msg("Destroying %s scanner as port-open timed out!", path.c_str());
                        tqlTraceDlg::PostMsgWithFilter(
                            TRACE_DEVICE_SCAN,
                            "[MbScannerUserInterfaceUpdateThread::DoWork] %s: port open hangs; scanner ended",
                            path.c_str());
                        // Its scan cycle ends at the next check once the open returns.
                        s->Stop();
                        s->DestroyThread();
                        // The ended scanner does not lower the shared count itself, so it is done
                        // here on its behalf.
                        --gMbScannerRunningThreads;
                        {
                            std::lock_guard<std::mutex> g(m_lock);
                            // Taken off the shared list so that later walks do not meet it. The
                            // local copy still holds the pointer, which is why the walk is broken
                            // off and begun again with a fresh copy.
                            m_scanners.erase(std::remove(m_scanners.begin(), m_scanners.end(), s), m_scanners.end());
                        }
                        restart = true;
                        break;
                    }
                    const std::string msg = s->GetLastMessage();
                    // Passed as an argument and not as the format, so that a percent sign in the
                    // message stays plain text.
                    if (!msg.empty()) _Msg("%s", msg.c_str());
                    for (int rec = 1; rec < MB_SCANNER_RECORDS; ++rec) {
                        if (!m_enabled.load() || m_stopRequested.load()) return;
                        // Works on a copy of the record, so changes such as the row number have to
                        // go back through SetScannerInfoListItem.
                        tagDevInfo info = s->GetScannerInfo(rec);
                        if (info.status == 0 || !_FilterDevice(info.productGroup, info.productSubGroup,
                                                               info.productId, info.option1Id, info.option2Id,
                                                               info.option3Id)) {
                            if (info.listItem != -1) {
                                _DeleteItem(info.listItem);
                                // With -1 noted, a device that returns, or that a changed filter
                                // lets through again, is inserted as a new row.
                                s->SetScannerInfoListItem(rec, -1);
                                _Pause(50);
                            }
                            continue;
                        }
                        int first, second;
                        _GetSupported(info.productSubGroup, info.option1Id, first, second);
                        if (!((m_first.load() && first) || (m_second.load() && second))) continue;
                        const DWORD data =
                            MbScannerManager::CreateItemData(info.productGroup, info.productSubGroup, info.productId,
                                                             info.option1Id, info.option2Id, info.option3Id);
                        int item;
                        if (info.listItem == -1) {
                            // The counter does not go down when rows are deleted. A position past
                            // the end is harmless, as a list view then appends the row.
                            const int position = m_nextItem++;
                            const int image = _GetIcon(info.productGroup, info.productSubGroup, info.option1Id);
                            // Checked before the insertion and not between it and the noting of
                            // the row, so a hold cannot leave a row behind that its record does
                            // not know.
                            _CheckScanner(s);
                            item = _InsertItem(position, info.path, image);
                            _SetItemData(item, data);
                        } else {
                            item = _FindItem(data, info.path, info.modbusId);
                        }
                        // A failed search or insertion stores -1 here, which makes the next walk
                        // insert the row anew.
                        s->SetScannerInfoListItem(rec, item);
                        if (item < 0) continue;
                        _CheckScanner(s);
                        _SetItemText(item, 1, Format("%d", info.modbusId));
                        _CheckScanner(s);
                        const std::string shortText = _Display(item, info);
                        _Msg("Found %s on %s at Modbus %d", shortText.c_str(), info.path.c_str(), info.modbusId);
                    }
                }
                // Spreads a walk over about one second however many scanners there are: 20
                // scanners get 50 ms each. The time for the window requests comes on top.
                _Pause(1000 / static_cast<DWORD>(scanners.size()));
            }
            // Only a walk that got past its last scanner counts; one that was broken off by a
            // stop, a hold or an ended scanner does not.
            if (!restart) ++m_walks;
        }
    } catch (const MbScannerQuickExitException&) {
        // Needed for the case where the manager has gone but no stop was requested yet.
        Stop();
    } catch (const MbScannerHoldException&) {
        // A hold ends this cycle only: the next one starts once it is released.
    } catch (const std::exception& e) {
        // A list view that vanished under a running scan ends up here too, as ListViewGone is a
        // std::exception.
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[MbScannerUserInterfaceUpdateThread::DoWork] %s",
                                       e.what());
        Stop();
    }
}
