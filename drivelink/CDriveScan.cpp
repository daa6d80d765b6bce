/*
 * Polls bus addresses over a serial port from a background thread and keeps what answered in a
 * table indexed by address. Start opens the port and launches _ScanThread, which calls _PollDevice
 * for one address at a time; that sends its requests through _ExchangePacket and stores the
 * record. m_lock guards the table and the window targets, while m_portLock keeps exchanges apart.
 * ModbusRead lets a caller read between polls by holding the scan back. A stop request makes a
 * running exchange throw DriveScanException, which unwinds the thread.
 */
#include "drivelink/CDriveScan.h"

#include "netbus/MbDeviceIdentity.h"
#include "netbus/MbDeviceIds.h"
#include "netbus/MbRtuFrame.h"
#include "platform/profile.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
void SleepMs(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The buffer limits a value to 19 characters plus the terminator.
std::string IniValue(const char* section, const char* key, const char* def) {
    std::string ini;
    GetINIFileName(ini);
    char buf[20];
    GetPrivateProfileString(section, key, def, buf, sizeof buf, ini.c_str());
    return buf;
}

// Windows returns the same number for this string to every program that registers it, so a
// receiver can obtain it by name.
const UINT g_scanChange = RegisterWindowMessage("SCAN_CHANGE");
}  // namespace

UINT CDriveScan::ScanChangeMessage() { return g_scanChange; }

UINT CDriveScan::_ReadMaxNode() {
    // Text that is not a number reads as 0, and the result is held within 0..kMaxBusAddress.
    long v = std::strtol(IniValue("Modbus", "MaxNode", "4").c_str(), nullptr, 10);
    if (v < 0) v = 0;
    if (v > static_cast<long>(kMaxBusAddress)) v = kMaxBusAddress;
    return static_cast<UINT>(v);
}

CDriveScan::CDriveScan() {
    m_modelLookup.LoadDocument("ostrel.xml");
    // One extra slot lets the bus address serve as the index: a highest node of 4 needs 5 entries,
    // with slot 0 left out of the polling.
    m_devices.resize(_ReadMaxNode() + 1);
}

// The thread must be joined first, because destroying a joinable std::thread terminates the
// program.
CDriveScan::~CDriveScan() { Stop(); }

std::vector<CDriveScan::tagDeviceInfo> CDriveScan::GetDevices() const {
    std::lock_guard<std::mutex> l(m_lock);
    // Returns a snapshot copied under the lock, so the caller can walk it while the scan goes on.
    return m_devices;
}

UINT CDriveScan::GetScanMax() const {
    std::lock_guard<std::mutex> l(m_lock);
    // This is the highest address, not the number of entries.
    return m_devices.empty() ? 0 : static_cast<UINT>(m_devices.size() - 1);
}

void CDriveScan::SetFeedbackAsMsg(HWND window, UINT message) {
    std::lock_guard<std::mutex> l(m_lock);
    m_hChangeWnd = window;
    m_nChangeMsg = message;
}

void CDriveScan::SetFeedbackStatusAsMsg(HWND window, UINT message) {
    std::lock_guard<std::mutex> l(m_lock);
    m_hStatusWnd = window;
    m_nStatusMsg = message;
}

void CDriveScan::_Post(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (w) PostMessage(w, msg, wp, lp);
}

// May be called again while scanning: an open port is kept as it is and a running thread is not
// started twice.
CDriveScan::enumStatus CDriveScan::Start() {
    m_bInitialScanComplete = 0;
    if (!m_port.IsOpen()) {
        const int baud = std::atoi(IniValue("Serial", "Baud Rate", "-1").c_str());
        const int port = std::atoi(IniValue("Serial", "Port", "-1").c_str());
        // -1 is the default for a missing key and 0 is what atoi gives for non-numeric text, so
        // both count as not set.
        if (baud == -1 || baud == 0 || port == -1 || port == 0) return eNoSettings;
        char name[16];
        std::snprintf(name, sizeof name, "COM%d", port);
        if (!m_port.Open(name)) {
            tqlTraceDlg::PostMsg("[CDriveScan::OpenCommPort] Invalid handle (%s)", std::strerror(errno));
            return ePortError;
        }
        m_port.Configure(static_cast<DWORD>(baud), 8, NOPARITY, TWOSTOPBITS, 0);
        // In Windows terms these values make a read return at once with whatever has arrived; the
        // waiting is done by the loop in _ExchangePacket.
        COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0};
        m_port.SetTimeouts(t);
    }
    if (!m_bThreadRunning) {
        // A thread that has ended by itself is still joinable, and assigning over it would
        // terminate the program.
        if (m_thread.joinable()) m_thread.join();
        // Both flags are set before the launch, so the new thread does not see an old stop
        // request.
        m_bStopRequest = 0;
        m_bThreadRunning = 1;
        m_thread = std::thread([this] { _ScanThread(); });
    }
    return eOk;
}

int CDriveScan::Stop() {
    // The order matters: request, join, then close, so that the scan thread is finished with the
    // port before it goes away.
    m_bStopRequest = 1;
    if (m_thread.joinable()) {
        // The thread tests the request at every step of an exchange, so it
        // ends well within the 10 s the caller may wait.
        m_thread.join();
    }
    m_bThreadRunning = 0;
    {
        // A ModbusRead on another thread may still be in an exchange; the lock waits for it to
        // finish.
        std::lock_guard<std::mutex> l(m_portLock);
        m_port.Close();
    }
    m_bInitialScanComplete = 0;
    return 1;
}

WORD CDriveScan::_Crc(const BYTE* data, size_t n, const std::atomic<int>* stop) {
    WORD crc = MbRtuFrame::kCrcInit;
    for (size_t i = 0; i < n; ++i) {
        // With a stop flag given, a request aborts the calculation by exception; a null pointer
        // turns the test off.
        if (stop && *stop) throw DriveScanException("_CRC");
        crc = MbRtuFrame::CrcStep(crc, data[i]);
    }
    return crc;
}

// The reply buffer needs room for 256 bytes. A return of 0 means no usable reply, and a stop
// request leaves by exception.
size_t CDriveScan::_ExchangePacket(BYTE slave, const BYTE* request, size_t length, BYTE* reply) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ExchangePacket] _1 enter");
    const std::vector<BYTE> r = _ExchangePacket(slave, std::vector<BYTE>(request, request + length));
    // A kept reply never exceeds 256 bytes.
    std::copy(r.begin(), r.end(), reply);
    tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ExchangePacket] _1 exit");
    return r.size();
}

// The unit is taken from request[0], not from the first parameter. The request comes without its
// CRC, and an empty result stands for silence or a refused reply.
std::vector<BYTE> CDriveScan::_ExchangePacket(BYTE, std::vector<BYTE> request) {
    auto check = [&] {
        if (m_bStopRequest) throw DriveScanException("_ExchangePacket");
    };
    tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ExchangePacket] _2 enter");
    WORD crc = _Crc(request.data(), request.size(), &m_bStopRequest);
    // Modbus RTU sends the CRC low byte first, unlike its register values.
    request.push_back(static_cast<BYTE>(crc));
    request.push_back(static_cast<BYTE>(crc >> 8));
    // Counting the two CRC bytes, this refuses requests that had fewer than 4 bytes.
    if (request.size() < 6) return {};
    tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ExchangePacket] _2 CRC done");
    // Held for the whole exchange, so a poll and a ModbusRead cannot mix their bytes on the line.
    std::lock_guard<std::mutex> portLock(m_portLock);
    if (!m_port.IsOpen()) return {};
    check();
    // Drops leftover input, so a late answer to an earlier request is not taken as the start of
    // this one.
    m_port.Purge();
    tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ExchangePacket] _2 input flushed");
    tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ExchangePacket] _2 sending:  0x%X, %d, %d", request[0],
                                   static_cast<int>(request.size()), static_cast<int>(request.size()));
    DWORD written = 0;
    m_port.Write(request.data(), static_cast<DWORD>(request.size()), written);
    m_port.DrainFor(200);
    tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ExchangePacket] _2 data sent");
    check();
    SleepMs(50);
    check();
    std::vector<BYTE> reply;
    DWORD quietSince = GetSystemTick();
    bool tooLong = false;
    for (;;) {
        check();
        BYTE buf[256];
        DWORD got = 0;
        m_port.ReadFor(buf, sizeof buf, got, 0, 0);
        check();
        if (got > 0) {
            for (DWORD i = 0; i < got; ++i) {
                // Bytes past 256 are still read off the line but dropped, so the loop can reach
                // its silence limit.
                if (reply.size() < 256) reply.push_back(buf[i]);
                else tooLong = true;
            }
            // The silence is measured from the latest bytes, so a reply arriving in pieces is
            // collected whole.
            quietSince = GetSystemTick();
        } else {
            // Two limits apply: m_nReplyWaitMs until the first byte, then 200 ms of silence. If
            // the last byte comes 80 ms after sending, the loop ends at about 280 ms.
            if (GetSystemTick() - quietSince >= (reply.empty() ? m_nReplyWaitMs.load() : 200u)) break;
            SleepMs(10);
        }
    }
    if (tooLong) tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ExchangePacket] _2 data length too long");
    // The length is worked out from the reply itself once 4 bytes are there; when it cannot be
    // told, all received bytes are taken as the frame.
    size_t expected = reply.size() >= 4 ? MbRtuFrame::ReplyLength(reply.data(), reply.size()) : 0;
    if (expected == MbRtuFrame::kUntold) expected = reply.size();
    // A truncated frame is refused, while surplus bytes after a complete one are cut off below.
    if (expected < 4 || reply.size() < expected) return {};
    reply.resize(expected);
    // Every reply is checked: its CRC, that it comes from the unit asked and
    // that it answers the function asked (or is that function's exception).
    if (!MbRtuFrame::CrcOk(reply.data(), expected - 2) || reply[0] != request[0] || (reply[1] & 0x7F) != request[1]) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ExchangePacket] reply refused (CRC, unit or function)");
        return {};
    }
    // An exception reply passes the checks too, for example 0x83 to function 3, so callers must
    // look at r[1] themselves.
    return reply;
}

namespace {
// Builds the six bytes before the CRC, with start and count high byte first as Modbus requires.
std::vector<BYTE> ReadRequest(BYTE unit, BYTE fn, WORD start, WORD count) {
    return {unit, fn, static_cast<BYTE>(start >> 8), static_cast<BYTE>(start), static_cast<BYTE>(count >> 8),
            static_cast<BYTE>(count)};
}
WORD Reg(const std::vector<BYTE>& r, size_t i) {
    // Data begins after unit, function and byte count, so register 1 lies in bytes 5 and 6. An
    // index past the reply gives 0.
    size_t at = 3 + 2 * i;
    return at + 1 < r.size() ? static_cast<WORD>((r[at] << 8) | r[at + 1]) : 0;
}
}  // namespace

void CDriveScan::_StoreRecord(UINT address, const tagDeviceInfo& rec) {
    std::lock_guard<std::mutex> l(m_lock);
    if (address < m_devices.size()) m_devices[address] = rec;
}

// Probes one address in two ways, updates its record and returns 1 when the record's identity
// changed or a present device fell silent.
int CDriveScan::_PollDevice(UINT address) {
    m_bPollInProgress = 1;
    // Clears the flag on every way out, including the exception of a stop request; otherwise
    // ModbusRead would wait forever for this poll to end.
    struct Clear {
        std::atomic<int>& f;
        ~Clear() { f = 0; }
    } clear{m_bPollInProgress};
    HWND statusWnd;
    UINT statusMsg;
    tagDeviceInfo rec;
    {
        // The record is worked on as a copy, so the lock is not held during the slow exchanges.
        std::lock_guard<std::mutex> l(m_lock);
        statusWnd = m_hStatusWnd;
        statusMsg = m_nStatusMsg;
        if (address >= m_devices.size()) return 0;
        rec = m_devices[address];
    }
    // GetScanMax takes m_lock itself, and std::mutex is not recursive, so this call has to stay
    // outside the block above.
    _Post(statusWnd, statusMsg, address, GetScanMax());
    bool responded = false, changed = false;
    const BYTE unit = static_cast<BYTE>(address);
    DevInfo identity;
    bool found = false;
    const char* text1 = "N/A";
    int vireoSlot = 0;
    // Higher addresses skip this probe and go straight to the second one.
    if (address < 33) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_PollDevice] checking for QUADREL device @ %d", address);
        // The block's words after its first: the ids and revisions.
        constexpr int kWords = MbCatalog::kIdentityWords - 1;
        std::vector<BYTE> r =
            _ExchangePacket(unit, ReadRequest(unit, 4, static_cast<WORD>(MbCatalog::kIdentityRegister + 1), kWords));
        // More than 8 bytes means at least two registers (3 + 4 + 2 CRC), and the function test
        // rules out an exception reply.
        if (r.size() > 8 && r[1] == 4) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_PollDevice]  Got a response from QUADREL device");
            responded = found = true;
            // The request began one register into the block, so a zero takes the place of the
            // first word and the rest keep the positions Decode works with.
            std::vector<WORD> block(1, 0);
            for (int i = 0; i < kWords; ++i) block.push_back(Reg(r, static_cast<size_t>(i)));
            MbDeviceIdentity decoded;
            MbDeviceIdentity::Decode(block, decoded);
            identity = DevInfo::FromIdentity(decoded);
            identity.m_nAddress = address;
            text1 = "???";
        }
    }
    // Reached when the first probe was skipped or got no usable answer.
    if (!found) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_PollDevice] Looking for a Ostrel type @ %d", address);
        using namespace MbCatalog;
        std::vector<BYTE> r =
            _ExchangePacket(unit, ReadRequest(unit, 3, MenuRegister(kRatingsMenu, kRatingsParameter), 2));
        if (r.size() > 6 && r[1] == 3) {
            responded = found = true;
            // The device sends current before voltage, while the lookup takes voltage first.
            const WORD current = Reg(r, 0), voltage = Reg(r, 1);
            const UINT pid = m_modelLookup.LookupPID(voltage, current);
            // A failed single read counts as 0, so one missing register does not abandon the whole
            // identification.
            auto one = [&](int reg) {
                std::vector<BYTE> a = _ExchangePacket(unit, ReadRequest(unit, 3, static_cast<WORD>(reg), 1));
                return a.size() > 6 && a[1] == 3 ? Reg(a, 0) : WORD(0);
            };
            WORD slots[kSlots];
            for (int s = 0; s < kSlots; ++s) slots[s] = one(MenuRegister(SlotMenu(s + 1), kSlotCodeParameter));
            for (int s = 0; s < kSlots; ++s) {
                if (slots[s] == kMotionModuleCode) {
                    // Slots are numbered from 1, which leaves 0 to mean that no slot holds the
                    // module; the first match wins.
                    vireoSlot = s + 1;
                    break;
                }
            }
            // The module's slot enters the product id as well, so the slots must be read before
            // the identity is built.
            const int productId = ProductIdForMotionSlot(static_cast<int>(pid), vireoSlot);
            identity = DevInfo(kRkProductGroup, kRkProductSubGroup, static_cast<WORD>(productId),
                               vireoSlot ? kMotionModuleOption : 0, 0, 0);
            identity.m_nAddress = address;
            identity.SetFirmwareRevBase(one(MenuRegister(kFirmwareMenu, kFirmwareParameter)));
            if (vireoSlot) identity.SetFirmwareRevOption(one(MenuRegister(SlotMenu(vireoSlot), kSlotFirmwareParameter)));
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "CDriveScan::DevInfo for device %d", address);
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "-- ProductGroup = %d", identity.GetProductGroup());
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "-- ProductSubgroup = %d", identity.GetProductSubGroup());
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "-- ProductID = %d", identity.GetProductID());
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "-- Option1 = %d", vireoSlot ? kMotionModuleOption : 0);
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "-- Option2 = %d", 0);
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "-- Option3 = %d", 0);
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "-- Vireo in slot %d", vireoSlot);
        }
    }
    if (found) {
        // An identical identity leaves the record's texts alone and sends no change message, so
        // steady polling stays quiet.
        if (!(rec.identity == identity)) {
            rec.identity = identity;
            rec.address = address;
            rec.text1 = text1;
            rec.text2 = "????";
            rec.vireoSlot = vireoSlot;
            changed = true;
            if (text1[0] == '?') tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_PollDevice] Found QUADREL device");
        }
    } else if (rec.present) {
        // Comes into play for a device that answered before and is now silent. With the identity
        // blanked, a later answer is compared with zeros and not with the former device.
        DevInfo zero(0, 0, 0, 0, 0, 0);
        zero.m_nAddress = 0;
        rec.identity = zero;
        rec.vireoSlot = 0;
        changed = true;
    }
    // Updated on every completed poll, even when no change is reported.
    rec.present = responded ? 1 : 0;
    _StoreRecord(address, rec);
    return changed ? 1 : 0;
}

// Makes one pass over all addresses, announces its end, then polls them in turn until a stop is
// requested.
void CDriveScan::_ScanThread() {
    try {
        std::string ini;
        GetINIFileName(ini);
        GetPrivateProfileInt("MODBUS", "MinNode", 1, ini.c_str());
        UINT maxNode = GetPrivateProfileInt("MODBUS", "MaxNode", 4, ini.c_str());
        if (maxNode > kMaxBusAddress) maxNode = kMaxBusAddress;
        {
            std::lock_guard<std::mutex> l(m_lock);
            // The setting is read again for this run, and the table must reach maxNode before the
            // loops below index it.
            m_devices.resize(maxNode + 1);
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ScanThread] InitialScan");
        auto notify = [&](UINT address) {
            HWND w;
            UINT m;
            {
                // The target is copied under the lock and the message posted after its release, so
                // a window may be changed during the scan.
                std::lock_guard<std::mutex> l(m_lock);
                w = m_hChangeWnd;
                m = m_nChangeMsg;
            }
            _Post(w, m, address, 0);
        };
        for (UINT a = 1; a <= maxNode && !m_bStopRequest; ++a) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[CDriveScan::_ScanThread] InitialScan node %d", a);
            {
                std::lock_guard<std::mutex> l(m_lock);
                m_devices[a].address = a;
                // Starting as absent keeps a node that is silent in this pass from being reported
                // as lost.
                m_devices[a].present = 0;
            }
            if (_PollDevice(a)) notify(a);
        }
        m_bInitialScanComplete = 1;
        // Node addresses start at 1, so address 0 can announce that the first pass is complete.
        if (!m_bStopRequest) notify(0);
        UINT a = 1;
        while (!m_bStopRequest && maxNode > 0) {
            while (m_bForegroundRead && !m_bStopRequest) SleepMs(500);
            // The wait for a foreground read also ends on a stop request, which must be told apart
            // before another poll begins.
            if (m_bStopRequest) break;
            if (_PollDevice(a)) notify(a);
            // With a highest node of 4 the order is 1, 2, 3, 4, 1.
            a = a >= maxNode ? 1 : a + 1;
            // The pause is slept in 10 ms slices so that a stop request is noticed quickly.
            for (DWORD waited = 0; waited < m_nPollPauseMs && !m_bStopRequest; waited += 10) SleepMs(10);
        }
        // With no node to poll, the thread idles until it is stopped instead of ending at once.
        if (maxNode == 0)
            while (!m_bStopRequest) SleepMs(10);
    } catch (DriveScanException& e) {
        // A stop during an exchange arrives here; an exception leaving the thread function would
        // terminate the program.
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "%s", e.m_strStep.c_str());
    }
    m_bStopRequest = 0;
    m_bThreadRunning = 0;
}

// Reads registers for a caller between two polls. The kind of data is chosen by the number range
// of reg, and out is left untouched on failure.
HRESULT CDriveScan::ModbusRead(BYTE slave, UINT reg, BYTE count, std::vector<WORD>& out) {
    int expected = 0;
    // Admits one foreground read at a time; a second caller fails at once. The set flag also holds
    // back the next poll, and the wait below lets the current one finish.
    if (!m_bForegroundRead.compare_exchange_strong(expected, 1)) return E_FAIL;
    // Releases the scan on every return path, since the scan thread stays paused while the flag is
    // set.
    struct Clear {
        std::atomic<int>& f;
        ~Clear() { f = 0; }
    } clear{m_bForegroundRead};
    while (m_bPollInProgress) SleepMs(100);
    BYTE fn;
    // The leading digit selects the function: 30011 uses function 4 and 40001 uses function 3.
    if (reg < 10000) fn = 1;
    else if (reg < 20000) fn = 2;
    else if (reg < 30000) return E_FAIL;
    else if (reg < 40000) fn = 4;
    else fn = 3;
    // Numbers count from 1 within a range but the wire counts from 0, so 40001 becomes start 0 and
    // 30011 becomes 10.
    const WORD start = static_cast<WORD>((reg % 10000) - 1);
    std::vector<BYTE> r;
    try {
        r = _ExchangePacket(slave, ReadRequest(slave, fn, start, count));
    } catch (DriveScanException&) {
        // A stop request becomes an ordinary failure here, so the exception does not reach the
        // caller.
        return E_FAIL;
    }
    // Five bytes are just header and CRC, and the high bit of the function marks an exception
    // reply.
    if (r.size() <= 5 || (r[1] & 0x80)) return E_FAIL;
    out.clear();
    // Five bytes are not data, so a 9-byte reply gives (9 - 5) / 2 = 2 words, joined high byte
    // first.
    for (size_t i = 0; i < (r.size() - 5) / 2; ++i) out.push_back(static_cast<WORD>((r[3 + 2 * i] << 8) | r[3 + 2 * i + 1]));
    return S_OK;
}

int CDriveScan::_IsDeviceCmpCompatible(UINT address) const {
    std::lock_guard<std::mutex> l(m_lock);
    // An address outside the table throws here, whereas _StoreRecord and _PollDevice pass over it
    // quietly.
    if (address >= m_devices.size()) throw std::invalid_argument("CDriveScan: address outside the scan");
    return m_devices[address].identity.GetProductSubGroup() == 4 ? 1 : 0;
}
