/*
 * Runs the worker threads that look for devices on serial ports and IP addresses, together with
 * the list updater that shows what they found. There are two ways to drive it, chosen by
 * m_initialized: Initialize, StartScanner, StopScanner and Destroy keep the threads alive between
 * scans, while Go and Stop without Initialize create them for one scan and end them after it.
 * Messages are delivered during the waits and after each progress line, so a handler may call back
 * into the manager; m_busy makes such a nested start or stop return at once. The updater and the
 * scan targets hold plain pointers to the scanners, so both are emptied before the serial scanners
 * are freed.
 */
#include "netbus/MbScannerManager.h"
#include "netbus/MbSerialRate.h"

#include "platform/listctlmsgs.h"
#include "platform/profile.h"
#include "platform/serialenum.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>
#include <thread>

// Set before worker threads are created and cleared only after the wait for their end, because a
// null value makes their scan cycles end.
std::atomic<MbScannerManager*> gpManager{nullptr};
std::atomic<int> gMbScannerRunningThreads{0};

namespace {
constexpr UINT kCreateFlags = 1;
constexpr UINT kSerialCycleMs = 2000;
constexpr UINT kIpCycleMs = 250;
constexpr UINT kUpdaterCycleMs = 100;
// Time limits for a shutdown: StopScanner gives the scanners 15 s to pause, while Stop and Destroy
// give the updater 5 s and then the scanners 10 s. When a limit runs out the shutdown goes on
// regardless.
constexpr DWORD kStopScannerWaitMs = 15000;
constexpr DWORD kStopWaitMs = 10000;
constexpr DWORD kUpdaterEndMs = 5000;
// A wait for workers' ends wakes the moment they have ended; it is cut into
// slices this long only so that a message a worker sends to this thread
// meanwhile is delivered.
constexpr DWORD kEndSliceMs = 2;
}  // namespace

std::string MbScannerManager::ScannerIniFile() {
    std::string path;
    GetINIFileName(path);
    return path;
}

// Packs a device's identity into one 32-bit value: product id in bits 24-31, option1 in 16-23,
// option2 in 8-13 and option3 in 0-5. The subgroup is split, its upper two bits in 14-15 and its
// lower two in 6-7, so only values 0 to 15 survive. Subgroup 5, product 0x20 and options 1, 2, 3
// give 0x20014243. Groups other than 1 give 0.
DWORD MbScannerManager::CreateItemData(int group, int subgroup, int productId, int option1, int option2, int option3) {
    if (group != 1) return 0;
    // A product id of 0 is replaced for two subgroups only: subgroup 1 gets 1 and subgroup 3 gets
    // 11. In other subgroups it stays 0.
    if (productId == 0) {
        if (subgroup == 1) productId = 1;
        if (subgroup == 3) productId = 11;
    }
    const DWORD sub = static_cast<DWORD>(subgroup);
    return (static_cast<DWORD>(productId) & 0xFF) << 24 | (static_cast<DWORD>(option1) & 0xFF) << 16 |
           ((sub >> 2) & 0x3) << 14 | (static_cast<DWORD>(option2) & 0x3F) << 8 | (sub & 0x3) << 6 |
           (static_cast<DWORD>(option3) & 0x3F);
}

MbScannerManager::MbScannerManager() {
    gMbScannerRunningThreads = 0;
    m_mutex.SetKey(GetMutexKey());
    // Indexed by port number, so COM1 to COM8 use elements 1 to 8. They count as wanted until
    // _GetProfileData reads the settings.
    for (int i = 1; i <= 8; ++i) m_portFlags[i] = 1;
}

// Does no range check of its own: callers pass an index below the number of scanners, as
// GetIpScanner tests first. A drive-model lookup set earlier is handed to the new scanner here,
// since SetDriveModelLookup reaches only those that already exist.
MbIpScanner& MbScannerManager::_Ip(int index) {
    auto& slot = m_ipScanners[static_cast<size_t>(index)];
    if (!slot) {
        // Built when first needed; the settings file is read once for all
        // the scanners, not once for each.
        if (!m_ipSettings) m_ipSettings = std::make_unique<MbIpScanner::Settings>(MbIpScanner::Settings::Read());
        slot = std::make_unique<MbIpScanner>(*m_ipSettings);
        if (m_lookup) slot->SetDriveModelLookup(m_lookup);
    }
    return *slot;
}

MbScannerManager::~MbScannerManager() {
    // Destroy clears m_initialized, so the Stop after it takes the path for a manager that was not
    // initialized. If the manager is busy both return without doing anything, and the steps below
    // do the ending.
    if (m_initialized) Destroy();
    Stop();
    // Whatever still runs (a call that found the manager busy) ends here,
    // before the objects its thread uses go.
    _EndThread(m_updater);
    m_updater.RemoveAllScanners();
    _EndIpScanners();
    _RetireSerialScanners();
    MbScannerManager* self = this;
    // Clears the global only if it still points to this manager, so that another one that has
    // since taken it over keeps it.
    gpManager.compare_exchange_strong(self, nullptr);
}

MbIpScanner* MbScannerManager::GetIpScanner(int index) {
    return index >= 0 && index < kIpScanners ? &_Ip(index) : nullptr;
}

// The vector is indexed by port number and has empty places for ports without a scanner, so a
// number within its size can still give null.
MbCommScanner* MbScannerManager::GetCommScanner(int port) {
    return port >= 0 && static_cast<size_t>(port) < m_serialScanners.size()
               ? m_serialScanners[static_cast<size_t>(port)].get()
               : nullptr;
}

std::vector<int> MbScannerManager::GetCommPorts() const {
    std::vector<int> ports;
    for (size_t i = 0; i < m_serialScanners.size(); ++i)
        if (m_serialScanners[i]) ports.push_back(static_cast<int>(i));
    return ports;
}

void MbScannerManager::AddFilter(int g, int s, int p, int o1, int o2, int o3) { m_updater.AddFilter(g, s, p, o1, o2, o3); }
void MbScannerManager::IgnoreFilter(int g, int s, int p, int o1, int o2, int o3) {
    m_updater.IgnoreFilter(g, s, p, o1, o2, o3);
}
// Keeps the lookup for scanners built later and passes it on to those that already exist.
void MbScannerManager::SetDriveModelLookup(MbScannerBase::DriveModelLookup lookup) {
    m_lookup = std::move(lookup);
    for (auto& s : m_ipScanners)
        if (s) s->SetDriveModelLookup(m_lookup);
    for (auto& s : m_serialScanners)
        if (s) s->SetDriveModelLookup(m_lookup);
}

void MbScannerManager::ClearAllFilters() { m_updater.ClearAllFilters(); }
void MbScannerManager::SetSupported(int first, int second) { m_updater.SetSupported(first, second); }

BOOL MbScannerManager::Lock() {
    ++m_lockCount;
    return m_mutex.Lock();
}

BOOL MbScannerManager::Unlock() {
    ++m_unlockCount;
    return m_mutex.Unlock();
}

// Read again at each start, so changed settings take effect with the next scan. A missing port or
// Ethernet entry counts as 1, meaning scan it. COM1 to COM8 have an entry each; the higher ports
// share the "Scan COM256" entry.
void MbScannerManager::_GetProfileData() {
    const std::string ini = ScannerIniFile();
    char key[32];
    for (int i = 1; i <= 8; ++i) {
        std::snprintf(key, sizeof key, "Scan COM%d", i);
        m_portFlags[i] = static_cast<int>(GetPrivateProfileInt("Scanner", key, 1, ini.c_str()));
    }
    m_highPortFlag = static_cast<int>(GetPrivateProfileInt("Scanner", "Scan COM256", 1, ini.c_str()));
    m_baudRate = static_cast<int>(MbStoredBaudRate(ini, 19200));
    m_ethernet = static_cast<int>(GetPrivateProfileInt("Scanner", "Scan Ethernet", 1, ini.c_str()));
}

// Handles at most one message; if none is waiting, it gives one a moment to arrive before
// returning.
void MbScannerManager::_ProcessIdle() {
    if (!plat::PumpOneMessage()) plat::WaitForMessage(1) && plat::PumpOneMessage();
}

// Does nothing without a message window, and cuts text that does not fit the buffer. SendMessage
// returns only after the list box has handled the text, so a buffer on the stack is enough. The
// message pumped afterwards keeps the window responsive but can also run handlers that call the
// manager.
void MbScannerManager::_Msg(const char* format, ...) {
    if (!IsWindow(m_msgListBox)) return;
    char buffer[2560];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    SendMessage(m_msgListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(buffer));
    _ProcessIdle();
}

// Waits the full time while delivering messages, in slices of at most 10 ms. With ms at 0 it still
// pumps once.
void MbScannerManager::_PumpFor(DWORD ms) {
    const DWORD end = GetSystemTick() + ms;
    for (;;) {
        plat::PumpMessages();
        // The signed difference stays right when the tick counter wraps: 150 ms from 0xFFFFFFF0
        // ends at 0x86, and the subtraction still gives 150.
        const int32_t left = static_cast<int32_t>(end - GetSystemTick());
        if (left <= 0) break;
        plat::WaitForMessage(static_cast<DWORD>(left < 10 ? left : 10));
    }
}

void MbScannerManager::_EndThread(MbThinThread& worker) {
    // DestroyThread delivers this thread's messages while it waits, so a
    // worker sending to the list windows finishes its step.
    if (worker.IsThreadAlive()) worker.DestroyThread();
}

bool MbScannerManager::_WaitForEnd(MbThinThread& worker, DWORD ms) { return _WaitForEnds({&worker}, ms); }

// Returns true once no worker is pending, at once for an empty list, and false when the time runs
// out. It asks nobody to end, so callers call Stop on the workers first. The pending list is
// rebuilt on each pass, so workers that have finished drop out of the next wait.
bool MbScannerManager::_WaitForEnds(const std::vector<MbThinThread*>& workers, DWORD ms) {
    const DWORD end = GetSystemTick() + ms;
    for (;;) {
        plat::PumpMessages();
        // A worker that was ended without its end step (no done event to
        // come) is no longer busy.
        std::vector<plat::Event*> pending;
        for (MbThinThread* w : workers)
            if (w->IsBusy() && !w->GetDoneEvent().IsSet()) pending.push_back(&w->GetDoneEvent());
        if (pending.empty()) return true;
        const int32_t left = static_cast<int32_t>(end - GetSystemTick());
        if (left <= 0) return false;
        plat::Event::WaitForMultiple(pending, true, std::min<DWORD>(static_cast<DWORD>(left), kEndSliceMs));
    }
}

void MbScannerManager::_ClearList() {
    if (IsWindow(m_listView)) SendMessage(m_listView, LVM_DELETEALLITEMS, 0, 0);
}

// Moves the window handles back from the updater to the manager: the updater is left with null
// handles, while the manager goes on using them for its own progress lines.
void MbScannerManager::_TakeWindows() {
    m_listView = m_updater.GetListView();
    m_msgListBox = m_updater.GetMsgListBox();
    m_updater.SetWindowHandles(nullptr, nullptr);
}

// COM1 to COM8 go by their own flag and higher ports by the shared one. A port number below 1 does
// not take part.
bool MbScannerManager::_TakesPart(const MbCommScanner& s) const {
    const int port = s.GetPort();
    return (port >= 1 && port <= 8) ? m_portFlags[port] != 0 : (port > 8 && m_highPortFlag != 0);
}

// With force at 1 a scanner is made for each port found, whatever its flag. Initialize needs this
// because the flags are read again at each StartScanner, which then enables only the wanted ones.
// Go passes 0 and leaves out ports among the first eight whose flag is 0.
void MbScannerManager::_EnumSerialPorts(int force) {
    _GetProfileData();
    for (int port : plat::ListComPorts()) {
        char name[16];
        std::snprintf(name, sizeof name, "COM%d", port);
        _Msg("Found serial port %s", name);
        // The test for ports above 8 comes first, so that the flag array is not indexed with them.
        if (!(port > 8 || force == 1 || m_portFlags[port] != 0)) continue;
        if (static_cast<size_t>(port) < m_serialScanners.size() && m_serialScanners[static_cast<size_t>(port)])
            continue;  // a port keeps its scanner
        auto scanner = std::make_unique<MbCommScanner>(port, m_baudRate);
        MbCommScanner* s = scanner.get();
        if (m_lookup) s->SetDriveModelLookup(m_lookup);
        // Growing the vector moves only the owning pointers. The scanners stay where they are, so
        // the plain pointers held by the updater and the scan targets remain valid.
        if (m_serialScanners.size() <= static_cast<size_t>(port)) m_serialScanners.resize(static_cast<size_t>(port) + 1);
        m_serialScanners[static_cast<size_t>(port)] = std::move(scanner);
        s->EnableScanner(FALSE);
        tqlTraceDlg::PostMsgWithFilter(
            TRACE_DEVICE_SCAN,
            "[MbScannerManager::_EnumSerialPorts]Created MbCommScanner(Scanning:Disabled, Port:%d, Baud:%d)", port,
            m_baudRate);
    }
}

// Creates the updater and serial threads with scanning disabled, so they are ready but probe
// nothing until StartScanner enables them. The running count and gpManager must be set before the
// first thread is created, since the threads use both.
void MbScannerManager::Initialize() {
    if (m_busy) return;
    m_busy = TRUE;
    m_initialized = TRUE;
    gMbScannerRunningThreads = 0;
    gpManager = this;
    _ClearList();
    m_listCounter = 0;
    m_updater.SetWindowHandles(m_listView, m_msgListBox);
    m_updater.EnableScanner(FALSE);
    m_updater.CreateThread(kCreateFlags, 0, nullptr, kUpdaterCycleMs);
    _EnumSerialPorts(1);
    for (auto& s : m_serialScanners) {
        if (!s || s->IsBusy()) continue;
        s->EnableScanner(FALSE);
        s->CreateThread(kCreateFlags, 0, nullptr, kSerialCycleMs);
        m_updater.AddScanner(s.get());
    }
    // The IP scanners' threads start with the first scan that deals them an
    // address: until then they would only wait, and the program's start and
    // end would pay for sixteen threads that probe nothing.
    m_busy = FALSE;
}

// Deals the addresses a.b.c.firstD to a.b.c.lastD in turn to the running IP scanners, after
// emptying their lists so that a new scan replaces the old range. With 16 running scanners and a
// range of 1 to 20, scanner 0 gets .1 and .17, and scanner 4 gets only .5. If firstD is above
// lastD nothing is dealt and these scanners are all disabled.
void MbScannerManager::_DealAddresses(int a, int b, int c, int firstD, int lastD, int firstId, int lastId) {
    for (int k = 0; k < kRunningIpScanners; ++k) _Ip(k).ClearIpAddresses();
    // Only well-formed addresses are dealt; a range outside 0..255 is cut to it.
    auto octet = [](int v) { return v >= 0 && v <= 255; };
    if (!octet(a) || !octet(b) || !octet(c)) return;
    if (firstD < 0) firstD = 0;
    if (lastD > 255) lastD = 255;
    int k = 0;
    for (int d = firstD; d <= lastD; ++d) {
        MbIpScanner* s = &_Ip(k);
        const bool first = s->GetIpAddresses().empty();
        char address[32];
        std::snprintf(address, sizeof address, "%d.%d.%d.%d", a, b, c, d);
        s->SetModbusScanRange(firstId, lastId);
        s->AddIpAddress(address);
        s->EnableScanner(TRUE);
        // An empty list before the add marks a scanner's first address in this deal, so a thread
        // is created and registered with the updater at most once. A thread left from an earlier
        // scan is reused.
        if (first && !s->IsBusy()) {
            s->CreateThread(kCreateFlags, 0, nullptr, kIpCycleMs);
            m_updater.AddScanner(s);
        }
        k = (k + 1) % kRunningIpScanners;
    }
    // A scanner that got no address has nothing the user asked for to probe.
    for (int i = 0; i < kRunningIpScanners; ++i) {
        MbIpScanner* s = &_Ip(i);
        if (s->GetIpAddresses().empty()) s->EnableScanner(FALSE);
    }
}

// Starts a scan on threads that Initialize created, by enabling them rather than creating them.
// The unnamed parameter receives Go's endC and is not used: only the one network a.b.c is scanned.
// IP scanning needs the Ethernet setting and a first number above 0.
void MbScannerManager::StartScanner(int a, int b, int c, int firstD, int, int lastD, int firstId, int lastId) {
    if (!m_initialized || m_busy) return;
    m_busy = TRUE;
    _ClearList();
    _Msg("Starting the scan... please wait");
    m_listCounter = 0;
    m_updater.SetWindowHandles(m_listView, m_msgListBox);
    m_updater.EnableScanner(TRUE);
    _GetProfileData();
    for (auto& s : m_serialScanners) {
        if (!s || !_TakesPart(*s)) continue;
        s->SetBaudRate(m_baudRate);
        s->SetModbusScanRange(firstId, lastId);
        s->EnableScanner(TRUE);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN,
                                       "[MbScannerManager::StartScanner]FYI: Activating MbCommScanner(Port:%d, Baud:%d)",
                                       s->GetPort(), m_baudRate);
    }
    if (m_ethernet && a > 0) _DealAddresses(a, b, c, firstD, lastD, firstId, lastId);
    // Must follow the enabling above, because only enabled scanners become targets.
    _MarkScanTargets();
    m_busy = FALSE;
}

// Notes for each enabled scanner the cycle count at which its share is done: one more cycle for a
// serial port, one per address for an IP scanner. An IP scanner that has completed 7 cycles and
// holds 3 addresses is done at 10.
void MbScannerManager::_MarkScanTargets() {
    m_scanTargets.clear();
    for (auto& s : m_serialScanners)
        if (s && s->IsEnabled()) m_scanTargets.push_back({s.get(), s->GetCompletedCycles() + 1});
    for (auto& s : m_ipScanners)
        if (s && s->IsEnabled())
            m_scanTargets.push_back({s.get(), s->GetCompletedCycles() + static_cast<int>(s->GetIpAddresses().size())});
    m_scanMarked = true;
    // A value of -1 means that the updater's walk count has not been noted yet; IsScanComplete
    // notes it when the targets are reached.
    m_walksWhenScanned = -1;
}

// Meant to be asked repeatedly: the first call that finds the targets reached notes the updater's
// walk count, and a later one sees it grow. It gives FALSE when no scan is marked, as after
// StopScanner.
BOOL MbScannerManager::IsScanComplete() {
    if (!m_scanMarked || m_busy) return FALSE;
    for (const ScanTarget& t : m_scanTargets) {
        MbScannerBase& s = *t.scanner;
        // A scanner that ended (its port could not be opened) has nothing more to give.
        if (s.IsThreadAlive() && !s.IsStopRequested() && s.IsEnabled() && s.GetCompletedCycles() < t.cycles)
            return FALSE;
    }
    // Every range is done: the list shows what was found once the list
    // updater has walked every scanner from its start to its end since.
    if (!m_updater.IsThreadAlive() || !m_updater.IsEnabled()) return TRUE;
    if (m_walksWhenScanned < 0) m_walksWhenScanned = m_updater.GetCompletedWalks();
    // Two more walks are needed because the one under way may already have passed a scanner before
    // its last result came in. If the count was 5, walk 6 may be that one, and walk 7 surely began
    // afterwards.
    return m_updater.GetCompletedWalks() >= m_walksWhenScanned + 2 ? TRUE : FALSE;
}

// Pauses the scan but keeps the threads for the next StartScanner. The updater stays enabled until
// the scanners have paused or the time is up, and only then gives back the windows.
void MbScannerManager::StopScanner() {
    if (!m_initialized || m_busy) return;
    m_busy = TRUE;
    m_scanMarked = false;
    _Msg("Stopping the scan... please wait");
    for (auto& s : m_ipScanners)
        if (s) s->EnableScanner(FALSE);
    for (size_t port = 0; port < m_serialScanners.size(); ++port) {
        if (!m_serialScanners[port]) continue;
        _Msg("Stopping Com scanner [COM%d]", static_cast<int>(port));
        m_serialScanners[port]->EnableScanner(FALSE);
    }
    _Msg("Waiting for the background scanners to shut down, please wait...");
    _Msg("Please wait, as this may take a few seconds...");
    const DWORD deadline = GetSystemTick() + kStopScannerWaitMs;
    // A scanner counts as stopped when its thread is held or no longer busy. Messages are
    // delivered between the checks.
    for (;;) {
        int running = 0;
        for (auto& s : m_ipScanners)
            if (s && s->IsBusy() && s->GetThreadState() != MbThinThread::eHeld) ++running;
        for (auto& s : m_serialScanners)
            if (s && s->IsBusy() && s->GetThreadState() != MbThinThread::eHeld) ++running;
        if (running == 0 || static_cast<int32_t>(deadline - GetSystemTick()) <= 0) break;
        _PumpFor(150);
    }
    m_updater.EnableScanner(FALSE);
    _TakeWindows();
    if (IsWindow(m_msgListBox)) SendMessage(m_msgListBox, LB_RESETCONTENT, 0, 0);
    _Msg("Stopped");
    m_busy = FALSE;
}

// After Initialize this only passes the call on to StartScanner. Otherwise it does the whole setup
// itself, and the matching Stop takes it down again.
void MbScannerManager::Go(int a, int b, int c, int firstD, int endC, int lastD, int firstId, int lastId) {
    if (m_initialized) {
        StartScanner(a, b, c, firstD, endC, lastD, firstId, lastId);
        return;
    }
    if (m_busy) return;
    m_busy = TRUE;
    gMbScannerRunningThreads = 0;
    gpManager = this;
    _ClearList();
    m_listCounter = 0;
    m_updater.SetWindowHandles(m_listView, m_msgListBox);
    m_updater.EnableScanner(TRUE);
    if (!m_updater.IsBusy()) m_updater.CreateThread(kCreateFlags, 0, nullptr, kUpdaterCycleMs);
    _EnumSerialPorts(0);
    for (auto& s : m_serialScanners) {
        if (!s) continue;
        s->SetModbusScanRange(firstId, lastId);
        if (s->IsBusy()) continue;
        // Enabled before the thread is created, so that its first cycle can already scan.
        s->EnableScanner(TRUE);
        s->CreateThread(kCreateFlags, 0, nullptr, kSerialCycleMs);
        m_updater.AddScanner(s.get());
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN,
                                       "[MbScannerManager::Go]FYI: Activating MbCommScanner(Port:%d, Baud:%d)",
                                       s->GetPort(), s->GetBaudRate());
    }
    // An all-zero network (the dialogs' "no IP range") means no IP scanning.
    if (m_ethernet && a > 0) _DealAddresses(a, b, c, firstD, lastD, firstId, lastId);
    _MarkScanTargets();
    m_busy = FALSE;
}

// Ends only the threads. The IP scanner objects stay for a later scan, unlike the serial ones,
// which _RetireSerialScanners frees.
void MbScannerManager::_EndIpScanners() {
    for (auto& s : m_ipScanners)
        if (s) _EndThread(*s);
}

// The scan targets go first because they point to the scanners freed here, and each thread is
// ended before its object goes. Callers must already have emptied the updater's list.
void MbScannerManager::_RetireSerialScanners() {
    m_scanTargets.clear();
    m_scanMarked = false;
    for (auto& s : m_serialScanners)
        if (s) _EndThread(*s);
    m_serialScanners.clear();
}

// After Initialize this is only a pause through StopScanner, and Destroy does the real ending.
// Otherwise the updater is ended first, so that it no longer walks the scanners while they are
// taken down.
void MbScannerManager::Stop() {
    if (m_initialized) {
        StopScanner();
        return;
    }
    if (m_busy) return;
    m_busy = TRUE;
    m_scanMarked = false;
    _Msg("Stopping the scan... please wait");
    _TakeWindows();
    m_updater.Stop();
    if (m_updater.IsBusy() && !_WaitForEnd(m_updater, kUpdaterEndMs)) _EndThread(m_updater);
    m_updater.RemoveAllScanners();
    for (auto& s : m_ipScanners)
        if (s) s->Stop();
    for (size_t port = 0; port < m_serialScanners.size(); ++port) {
        MbCommScanner* s = m_serialScanners[port].get();
        if (!s) continue;
        _Msg("Stopping Com scanner [COM%d]", static_cast<int>(port));
        s->Stop();
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[MbScannerManager::Stop]FYI: Deactvating MbCommScanner(Port:%d)",
                                       s->GetPort());
    }
    _Msg("Waiting for the background scanners to shut down, please wait...");
    _Msg("Please wait, as this may take a few seconds...");
    const DWORD deadline = GetSystemTick() + kStopWaitMs;
    // Waits for the threads to leave by themselves. Those still running at the deadline are ended
    // by the two calls after the loop.
    while (gMbScannerRunningThreads.load() > 0 && static_cast<int32_t>(deadline - GetSystemTick()) > 0) {
        _Msg("Scanners remaining to shut down = %d", gMbScannerRunningThreads.load());
        _PumpFor(250);
    }
    gpManager = nullptr;
    _EndIpScanners();
    _RetireSerialScanners();
    if (IsWindow(m_msgListBox)) SendMessage(m_msgListBox, LB_RESETCONTENT, 0, 0);
    _Msg("Stopped");
    gMbScannerRunningThreads = 0;
    m_busy = FALSE;
}

// Takes down what Initialize set up; without it, or while the manager is busy, it does nothing.
void MbScannerManager::Destroy() {
    if (!m_initialized || m_busy) return;
    m_busy = TRUE;
    _TakeWindows();
    // Every worker is told at once, so that their ends run side by side
    // rather than one after the other.
    std::vector<MbThinThread*> scanners;
    for (auto& s : m_ipScanners)
        if (s) scanners.push_back(s.get());
    for (auto& s : m_serialScanners)
        if (s) scanners.push_back(s.get());
    m_updater.Stop();
    for (MbThinThread* s : scanners) s->Stop();
    if (m_updater.IsBusy() && !_WaitForEnd(m_updater, kUpdaterEndMs)) {
        _EndThread(m_updater);
        // Without this, an updater ended before its end hook ran would stay in the count, and the
        // loop below would wait until its deadline.
        --gMbScannerRunningThreads;
    }
    m_updater.RemoveAllScanners();
    // Taken before the wait for the done events, so that this wait and the loop after it share one
    // limit of 10 s. The result of the first wait is not needed, as the running count decides
    // which message is logged.
    const DWORD deadline = GetSystemTick() + kStopWaitMs;
    _WaitForEnds(scanners, kStopWaitMs);
    while (gMbScannerRunningThreads.load() > 0 && static_cast<int32_t>(deadline - GetSystemTick()) > 0) _PumpFor(2);
    if (gMbScannerRunningThreads.load() <= 0)
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN,
                                       "[MbScannerManager::Destroy()] FYI *** Scanner shutdown completed normally ***");
    else
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN,
                                       "[MbScannerManager::Destroy()] FYI *** Scanner shutdown TIMEOUT happened ***");
    gpManager = nullptr;
    _EndIpScanners();
    _RetireSerialScanners();
    gMbScannerRunningThreads = 0;
    m_busy = FALSE;
    // From here on Go and Stop do their own setup and ending again, until the next Initialize.
    m_initialized = FALSE;
}
