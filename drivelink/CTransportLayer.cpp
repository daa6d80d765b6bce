/*
 * Owns the Modbus master, serial or TCP, through which a drive is reached, and decides when it may
 * be created, used and destroyed. Connect creates and opens it for the chosen mode; code that
 * talks through it holds a counted use, and a disconnect waits until the last use has ended before
 * it frees the object. A second lock, TransferBusy, keeps operations of several messages from
 * mixing. The rest reads the drive's identity, reports retries, dumps packets to the trace and
 * sorts result codes into kinds of failure.
 */
#include "drivelink/CTransportLayer.h"

#include "drivelink/CTransportLayerItem.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "netbus/MbDeviceIdentity.h"
#include "netbus/MbDeviceIds.h"
#include "netbus/MbLocalModbus.h"
#include "netbus/MbRemoteModbus.h"
#include "netbus/MbSerialRate.h"
#include "netbus/MbTcpPort.h"
#include "platform/profile.h"
#include "trace/GuardedParameters.h"
#include "trace/ProfileNumber.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <thread>

// Counts the uses of the master, in total and per thread. Several threads may hold uses at once;
// exclusive, with its owner, is set only by a disconnect and keeps new threads out. The mutex
// guards these fields and the m_modbus pointer, so it must not be held across a call that takes it
// again.
struct CTransportLayer::UseState {
    mutable std::mutex m;
    std::condition_variable cv;
    int users = 0;
    std::map<std::thread::id, int> depth;
    bool exclusive = false;
    std::thread::id owner;
};

// A lock with a time limit that one thread may take repeatedly: owner is meaningful only while
// depth is above 0.
struct CTransportLayer::TransferState {
    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner;
    int depth = 0;
};

CTransportLayer::CTransportLayer()
    : MbThinThread(0), m_use(std::make_unique<UseState>()), m_transfer(std::make_unique<TransferState>()) {}

CTransportLayer::~CTransportLayer() {
    // The thread has to be gone before the master and the item below are freed.
    Stop();
    JoinThread();
    Disconnect();
    // A disconnect postponed by a use of this thread cannot be pending here:
    // whoever destroys the transport is done with it.
    _SetModbus(nullptr);
    delete m_pCmpItem;
    m_pCmpItem = nullptr;
}

// The mutex covers only the reading of the pointer. The object stays valid afterwards only while
// the caller holds a use, because a disconnect frees the master once no uses are left.
MbModbus* CTransportLayer::GetModbus() const {
    std::lock_guard<std::mutex> l(m_use->m);
    return m_modbus.get();
}

void CTransportLayer::_SetModbus(std::unique_ptr<MbModbus> master) {
    {
        // Only the swap happens under the lock; the old master's destructor runs after it is
        // released and so cannot block other threads on it.
        std::lock_guard<std::mutex> l(m_use->m);
        m_modbus.swap(master);
    }
    // The previous master (now in `master`) goes when this returns.
}

void CTransportLayer::SetDeviceId(UINT id) { m_nDeviceId = id; }

// Only records the choice. A master that already exists keeps its type, and Connect fails when
// that type does not fit the new mode, so a change of mode needs a Disconnect first.
void CTransportLayer::SetMode(enumMode mode, BOOL useCmp) {
    m_eMode = mode;
    m_bUseCmp = useCmp;
    const char* name = "ERROR";
    switch (static_cast<int>(mode)) {
        case MODE_UNKNOWN: name = "Unknown"; break;
        case MODE_SERIAL: name = "Serial"; break;
        case MODE_TCP: name = "Ethernet TCP"; break;
        default: break;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CTransportLayer::SetMode] - Communication Mode:%s, %s",
                                   name, useCmp ? "Use CMP" : "Do not use CMP");
}

void CTransportLayer::SetTimeout(DWORD ms) {
    ModbusUse use(*this);
    MbModbus* master = GetModbus();
    // The type of the existing master decides here, not m_eMode; with no master the value is
    // dropped.
    if (auto* serial = dynamic_cast<MbLocalModbus*>(master))
        serial->Timeout(ms);
    else if (auto* tcp = dynamic_cast<MbRemoteModbus*>(master))
        tcp->Timeout(ms);
}

DWORD CTransportLayer::GetTimeout() {
    ModbusUse use(*this);
    MbModbus* master = GetModbus();
    if (m_eMode == MODE_SERIAL) {
        if (auto* serial = dynamic_cast<MbLocalModbus*>(master)) return serial->Timeout();
    } else if (m_eMode == MODE_TCP) {
        if (auto* tcp = dynamic_cast<MbRemoteModbus*>(master)) return tcp->Timeout();
    }
    return 0;
}

BOOL CTransportLayer::IsConnected() const {
    // Read once so that both comparisons see the same phase. eDisconnectPhase1 still counts as
    // connected: the disconnect has been asked for, but the master lives on until the running uses
    // end.
    int phase = m_eDisconnectPhase;
    return GetModbus() != nullptr && (phase == eConnected || phase == eDisconnectPhase1) ? TRUE : FALSE;
}

int CTransportLayer::GetConnectedComPort() const {
    if (!IsConnected()) return 0;
    // Taken after IsConnected(), which locks the same non-recursive mutex itself. Holding it
    // during the read keeps _SetModbus from swapping the master away; the result is 0 if that has
    // already happened.
    std::lock_guard<std::mutex> l(m_use->m);
    const auto* serial = dynamic_cast<const MbLocalModbus*>(m_modbus.get());
    return serial ? serial->ComPort() : 0;
}

// Takes one more use for the calling thread; it does not shut other users out. Each call needs an
// UnlockModbus on the same thread, because the count is kept by thread id.
BOOL CTransportLayer::LockModbus() {
    std::unique_lock<std::mutex> l(m_use->m);
    auto me = std::this_thread::get_id();
    // A thread that already holds a use gets its nested ones even while a
    // disconnect waits: the disconnect waits for that thread to finish, so
    // refusing it here would hang both.
    m_use->cv.wait(l, [&] { return !m_use->exclusive || m_use->owner == me || m_use->depth.count(me) > 0; });
    ++m_use->users;
    ++m_use->depth[me];
    m_bModbusLocked = 1;
    return TRUE;
}

BOOL CTransportLayer::UnlockModbus() {
    std::lock_guard<std::mutex> l(m_use->m);
    auto it = m_use->depth.find(std::this_thread::get_id());
    if (it == m_use->depth.end()) return TRUE;  // nothing held by this thread
    // The entry must go at zero, since a thread's mere presence in the map is what marks it as a
    // holder.
    if (--it->second == 0) m_use->depth.erase(it);
    --m_use->users;
    m_bModbusLocked = m_use->users > 0 ? 1 : 0;
    m_use->cv.notify_all();
    return TRUE;
}

BOOL CTransportLayer::IslockedModbus() const {
    std::lock_guard<std::mutex> l(m_use->m);
    return m_use->users > 0 ? TRUE : FALSE;
}

// Takes the transfer lock, at once if it is free or already held by this thread. Otherwise it
// waits kTransferTraceMs, posts the caller's trace, and waits on until kTransferWaitMs in total
// have passed, then throws. Nothing is counted before the throw, so the destructor, which does not
// run in that case, has nothing to undo.
CTransportLayer::TransferBusy::TransferBusy(CTransportLayer& t, const char* waitTrace) : m_t(t) {
    TransferState& s = *m_t.m_transfer;
    const auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> l(s.m);
    auto free = [&] { return s.depth == 0 || s.owner == me; };
    if (!s.cv.wait_for(l, std::chrono::milliseconds(kTransferTraceMs), free)) {
        // Released while tracing, so that the holder can finish in the meantime.
        l.unlock();
        tqlTraceDlg::PostMsg("%s", waitTrace);
        l.lock();
        if (!s.cv.wait_for(l, std::chrono::milliseconds(kTransferWaitMs - kTransferTraceMs), free)) {
            l.unlock();
            const char* source = "[CTransportLayer::TransferBusy]";
            tqlTraceDlg::PostMsg("%s Error: the transfer lock was not released", source);
            throw CDisconnectException3("The link is held by another operation that does not end", source,
                                        "Cycle power and try again");
        }
    }
    s.owner = me;
    ++s.depth;
    ++m_t.m_bTransferBusy;
}

CTransportLayer::TransferBusy::~TransferBusy() {
    TransferState& s = *m_t.m_transfer;
    std::lock_guard<std::mutex> l(s.m);
    --m_t.m_bTransferBusy;
    if (--s.depth == 0) {
        s.owner = std::thread::id();
        s.cv.notify_all();
    }
}

// Opens the link for the current mode, or keeps one that is already open, then sends a first read
// and runs _PostConnect. Callers get STATUS_NO_SERIAL_SETTINGS when the serial port or rate is
// missing and STATUS_CONNECT_FAILED for other failures. A master whose opening failed is kept and
// used again by the next attempt.
CTransportLayer::enumStatus CTransportLayer::Connect(BOOL normalTimeouts, BOOL traceFailure) {
    int result = STATUS_CONNECT_FAILED;
    m_bStreamFresh = false;
    m_bStreamInStep = false;
    m_bRestartAhead = false;
    std::string ini;
    GetINIFileName(ini);
    const char* file = ini.c_str();
    bool opened = false;
    {
        ModbusUse use(*this);
        if (m_eMode == MODE_SERIAL) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[CTransportLayer::Connect] Enter MODE_SERIAL");
            // Keeps two threads that connect at once from both finding no master and each creating
            // one.
            std::lock_guard<std::mutex> create(m_createLock);
            if (GetModbus() && !dynamic_cast<MbLocalModbus*>(GetModbus())) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[CTransportLayer::Connect] WRONG MbModbus object created!!!");
                return static_cast<enumStatus>(result);
            }
            if (!GetModbus()) _SetModbus(std::make_unique<MbLocalModbus>());
            auto* serial = static_cast<MbLocalModbus*>(GetModbus());
            // A stored rate the port cannot take (an older setup's -1) is
            // read as the default, never as settings missing.
            const int baud = static_cast<int>(MbStoredBaudRate(ini, m_nBaudRate));
            char buf[64];
            int port = m_nSerialPort;
            if (port < 0) {
                // A port set in the object wins; only a negative one is looked up. A missing key
                // yields -1, which the check below turns into STATUS_NO_SERIAL_SETTINGS.
                GetPrivateProfileString("Serial", "Port", "-1", buf, sizeof buf, file);
                port = std::atoi(buf);
            }
            if (baud < 0 || port < 0) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                               "[CTransportLayer::Connect] tql_kor3.ini missing [Serial]Port=%d,[Serial]Baud Rate= %d",
                                               port, baud);
                return STATUS_NO_SERIAL_SETTINGS;
            }
            // An open port is left as it is: settings and timeouts below are not applied again.
            if (serial->IsActive()) {
                result = STATUS_OK;
            } else {
                serial->StopBits(2);
                serial->ByteSize(8);
                serial->SilentInterval(50);
                if (!normalTimeouts) {
                    const auto flash = static_cast<DWORD>(GetPrivateProfileNumberIn("Serial", "FlashTimeout", 2000, 1, 600000, file));
                    m_nFlashEraseTimeout = static_cast<DWORD>(GetPrivateProfileNumberIn("Serial", "FlashErase", 20000, 1, 600000, file));
                    serial->Timeout(flash);
                }
                if (serial->UpdateSerialConfig(static_cast<BYTE>(port), static_cast<DWORD>(baud), 255)) {
                    m_eDisconnectPhase = eConnected;
                    result = STATUS_OK;
                } else if (m_eDisconnectPhase == eConnected || m_eDisconnectPhase == eDisconnectPhase1) {
                    // The port did not open again: the transport is not connected.
                    m_eDisconnectPhase = eDisconnected;
                }
            }
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                           "[CTransportLayer::Connect]Transport Layer connection COM%d Baud:%d.", port,
                                           baud);
        } else if (m_eMode == MODE_TCP) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[CTransportLayer::Connect] Enter MODE_TCP");
            std::lock_guard<std::mutex> create(m_createLock);
            if (GetModbus() && !dynamic_cast<MbRemoteModbus*>(GetModbus())) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[CTransportLayer::Connect] WRONG MbModbus object created!!!");
                return static_cast<enumStatus>(result);
            }
            if (!GetModbus()) _SetModbus(std::make_unique<MbRemoteModbus>());
            auto* tcp = static_cast<MbRemoteModbus*>(GetModbus());
            if (tcp->IsActive() && IsConnected()) {
                result = STATUS_OK;
            } else {
                const int port = MbDeviceTcpPort(file);
                const auto timeout = static_cast<DWORD>(GetPrivateProfileNumberIn("TCP", "NormalTimeout", 2000, 1, 600000, file));
                m_nFlashEraseTimeout = static_cast<DWORD>(GetPrivateProfileNumberIn("TCP", "FlashErase", 20000, 1, 600000, file));
                tcp->Host(m_strIpAddress);
                tcp->Port(static_cast<WORD>(port));
                tcp->Timeout(timeout);
                tcp->ComExceptionEnabled(TRUE);
                tcp->CommExceptionOffset(0x80);
                tcp->RecoverPause(m_nRecoverPauseMs);
                // Replaces the normal timeout set a few lines above, so the order matters.
                if (!normalTimeouts) tcp->Timeout(static_cast<DWORD>(GetPrivateProfileNumberIn("TCP", "FlashTimeout", 3000, 1, 600000, file)));
                if (tcp->openConnection(0, "", 0, 0)) {
                    result = STATUS_OK;
                    m_eDisconnectPhase = eConnected;
                    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                                   "[CTransportLayer::Connect]Transport Layer connection TCP:%s Port:%d",
                                                   m_strIpAddress.c_str(), port);
                } else {
                    // The master stays for the next attempt, but the transport is not connected.
                    if (m_eDisconnectPhase == eConnected || m_eDisconnectPhase == eDisconnectPhase1)
                        m_eDisconnectPhase = eDisconnected;
                    if (traceFailure)
                        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                                       "[CTransportLayer::Connect]Failed to connect TCP:%s Port:%d",
                                                       m_strIpAddress.c_str(), port);
                }
            }
        }
        // Also the way out for a mode that is neither serial nor TCP, where result still has its
        // initial value.
        if (result != STATUS_OK) return static_cast<enumStatus>(result);
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                       "[CTransportLayer::Connect] Send Dummy Message to charge Kw-Comms cable,ModbusId=%d",
                                       m_nDeviceId);
        std::vector<WORD> dummy(1);
        // The return value is ignored on purpose: the read only puts traffic on the line, and what
        // it brings back does not decide the connect.
        GetModbus()->ReadOutputRegisters(static_cast<WORD>(m_nDeviceId), 1115, 1, dummy);
        opened = true;
    }
    // The post-connect steps run their own exchanges (and multi-message
    // operations) with uses of their own.
    if (opened && _PostConnect() != STATUS_OK) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[CTransportLayer::Connect]Failed to _PostConnect");
        result = STATUS_CONNECT_FAILED;
    }
    if (result == STATUS_OK)
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[CTransportLayer::Connect] FYI Connection complete ,ModbusId=%d",
                                       m_nDeviceId);
    else
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[CTransportLayer::Connect] Connection failure ,ModbusId=%d",
                                       m_nDeviceId);
    return static_cast<enumStatus>(result);
}

void CTransportLayer::Disconnect() {
    if (!GetModbus()) return;
    tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS,
                                   "[CTransportLayer::Disconnect] Disconnect request(m_eDisconnectPhase = eDisconnectPhase1).");
    // Records the request before trying to carry it out. If this thread still holds a use,
    // DisconnectPhase2 returns early and the phase stays here, so a later call of it can complete
    // the disconnect.
    m_eDisconnectPhase = eDisconnectPhase1;
    DisconnectPhase2();
}

void CTransportLayer::DisconnectPhase2() {
    // A second call while one is running returns at once, without waiting for the disconnect to
    // finish. The Leave object clears the flag on each way out.
    if (m_bInDisconnect.exchange(1)) return;
    struct Leave {
        std::atomic<int>& flag;
        ~Leave() { flag = 0; }
    } leave{m_bInDisconnect};

    if (!GetModbus()) {
        m_eDisconnectPhase = eNeverConnected;
        return;
    }
    if (m_eDisconnectPhase != eDisconnectPhase1) return;

    auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> l(m_use->m);
    // Waiting for users to reach 0 while holding a use oneself would never end.
    if (m_use->depth.count(me)) {
        // This thread is inside an exchange sequence: finish it first.
        tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS,
                                       "[CTransportLayer::DisconnectPhase2] Requesting a disconnect but Modbus locked, DisconnectPhase2 aborted.");
        return;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[CTransportLayer::Disconnect2] Disconnecting Communications.");
    // Keep new uses out, then wait for the running ones (multi-message
    // operations hold a use for their whole run) to end.
    m_use->cv.wait(l, [&] { return !m_use->exclusive; });
    // From here LockModbus holds back threads without a use, while those that have one may still
    // nest, so the count can fall to 0.
    m_use->exclusive = true;
    m_use->owner = me;
    // A use waiting to reconnect ends now instead of after its pause.
    if (m_modbus) m_modbus->InterruptRecover();
    m_use->cv.wait(l, [&] { return m_use->users == 0; });
    // The disconnect takes a use of its own for the closing, so users stays at 1 while the mutex
    // is released.
    ++m_use->users;
    ++m_use->depth[me];
    m_bModbusLocked = 1;
    // GetModbus and _SetModbus below lock this same mutex, so it has to be free by then.
    l.unlock();

    if (MbModbus* master = GetModbus()) {
        const char* which = " TCP m_modbus = NULL";
        if (auto* serial = dynamic_cast<MbLocalModbus*>(master)) {
            serial->CloseCommPort();
            which = " SERIAL m_modbus = NULL";
        } else if (auto* tcp = dynamic_cast<MbRemoteModbus*>(master)) {
            tcp->CloseConnection(0);
        }
        _SetModbus(nullptr);
        tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[CTransportLayer::DisconnectPhase2]%s", which);
    }
    m_bStreamFresh = false;
    m_bStreamInStep = false;
    m_bRestartAhead = false;
    m_eDisconnectPhase = eDisconnected;
    tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[CTransportLayer::DisconnectPhase2] Disconnected (m_modbus = NULL).");

    l.lock();
    if (--m_use->depth[me] == 0) m_use->depth.erase(me);
    --m_use->users;
    m_use->exclusive = false;
    m_bModbusLocked = m_use->users > 0 ? 1 : 0;
    // Wakes threads held back in LockModbus. They get their use although the master is now gone,
    // so a holder of a use must still check GetModbus() for null.
    m_use->cv.notify_all();
}

// Reads the identity block of one device and returns it as a new DevInfo, which the caller must
// delete. A failure is thrown as CDisconnectException3, never returned as null. The use is taken
// before the transfer lock, so a wait for that lock also holds up a disconnect.
DevInfo* CTransportLayer::GetDeviceInfo(UINT id) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[CTransportLayer::GetDeviceInfo] Read Device Info, Using Modbus protocol");
    ModbusUse use(*this);
    TransferBusy busy(*this,
                      "[cKor3Transport::GetDeviceInfo]Error: m_bTransferBusy flag set after 5 seconds, still waiting");
    MbDeviceIdentity block;
    // Stays nonzero when there is no master, so that case ends in the same error as a failed read.
    WORD rc = 0xFFFF;
    if (MbModbus* master = GetModbus())
        rc = MbDeviceIdentity::Read(*master, static_cast<int>(id), MbCatalog::kIdentityBlockWords, block);
    m_nIdentityResult = rc;
    if (rc != 0) {
        char problem[160];
        std::snprintf(problem, sizeof problem,
                      "[ModbusID:%d, Modbus 39981-39995] Failed read - Drive Identification information", id);
        const char* source = "[CTransportLayer::GetDeviceInfo]";
        tqlTraceDlg::PostMsg("%s Error:%s", source, problem);
        throw CDisconnectException3(problem, source, "Check your Modbus Ids and connections. Try again");
    }
    auto* info = new DevInfo(DevInfo::FromIdentity(block));
    info->m_nAddress = id;
    return info;
}

// Takes one try off triesLeft, pauses, and traces the error. A retry is counted only if tries
// remain: 3 becomes 2 and counts one, 1 becomes 0 and counts none. The text is built before the
// count goes up, so it shows the retries made before this one.
void CTransportLayer::_ReportError(const std::string& code, DWORD sleepMs, int& triesLeft) {
    m_strLastReportError = code;
    if (triesLeft > 0) --triesLeft;
    char text[512];
    std::snprintf(text, sizeof text,
                  "[CTransportLayer::_ReportError] Error code (%s), Retries left:%d, (Total retries executed: %d)",
                  code.c_str(), triesLeft, m_nRetriesExecuted.Get());
    if (triesLeft > 0) ++m_nRetriesExecuted;
    if (sleepMs) _RetryPause(sleepMs);
    tqlTraceDlg::PostMsg("%s", text);
}

void CTransportLayer::_RetryPause(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Every dump of registry packets shows a guarded parameter's written value
// masked.
std::string CTransportLayer::_DumpCByteArray(const std::vector<BYTE>& bytes) {
    return GuardedParameters::HexBytes(bytes.data(), bytes.size(), true);
}

std::string CTransportLayer::_DumpByte(const BYTE* bytes, BYTE length) {
    return GuardedParameters::HexBytes(bytes, length);
}

namespace {
// Cuts the text every perLine * 3 characters, three for each byte: 24 bytes a line make pieces of
// 72. An empty text posts nothing.
void DumpLines(const char* head, const BYTE* bytes, size_t length, size_t perLine) {
    const std::string hex = GuardedParameters::HexBytes(bytes, length);
    for (size_t at = 0; at < hex.size(); at += perLine * 3)
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "%s %s ", head, hex.substr(at, perLine * 3).c_str());
}
}  // namespace

void CTransportLayer::_TqlTraceDumpCByteArray(const std::vector<BYTE>& bytes, size_t length) {
    // The length is capped to the vector's size; the pointer version below has no such check and
    // relies on its caller.
    DumpLines("[CTransportLayer::_TqlTraceDumpCByteArray]", bytes.data(), std::min(length, bytes.size()), 24);
}

void CTransportLayer::_TqlTraceDumpByte(const BYTE* bytes, UINT length) {
    DumpLines("[CTransportLayer::_TqlTraceDumpByte]", bytes, length, 30);
}

// Gives the trace name of a result code as a string literal that nobody has to free. There is no
// case for 0, so success would come out as unknown and has to be sorted out beforehand.
const char* CTransportLayer::ResultCodeName(WORD code) {
    switch (code) {
        case 11: return "ERR_LOCK_TIME_OUT";
        case 9: return "ERR_RD_PORT";
        case 10: return "ERR_NOT_INT";
        case 8: return "ERR_WR_PORT";
        case 3: return "ERR_CRC";
        case 2: return "ERR_INV_RESP";
        case 1: return "ERR_TIMEOUT";
        case 1000: return "ERR_BUFFER_OVERFLOW";
        case 1001: return "ERR_SOCKET_ERROR";
        case 1002: return "ERR_WR_SOCK_ERROR";
        case 1003: return "ERR_RD_SOCK_ERROR";
        case 1004: return "ERR_SOCK_NOT_CONNECTED";
        case 0x8001: return "ERR_ILLEGAL_FUNCTION_CODE";
        case 0x8002: return "ERR_ILLEGAL_ADDRESS";
        case 0x8003: return "ERR_ILLEGAL DATA VALUE";
        case 0x8004: return "ERR_SERVER_FAILURE";
        case 0x8005: return "ERR_ACK_NO_RESPONSE";
        case 0x8006: return "ERR_SERVER_BUSY";
        case 0x800A: return "ERR_GATEWAY_NOT_AVAIL";
        case 0x800B: return "ERR_GATEWAY_TO_PROBLEM";
        default: return "ERR_ Unknown";
    }
}

// Sorts a result code into three kinds: the device refused, the answer was wrong, or the link was
// lost. For example 0x8002 is found in the table, its low byte gives 2, and the text becomes
// "exception 2, illegal data address"; code 1 falls through to Lost with "ERR_TIMEOUT".
CTransportLayer::StreamFailure CTransportLayer::FailureOfCode(WORD code) {
    // A Modbus exception reply: the device answered and refused.
    static const struct {
        WORD code;
        const char* name;
    } kExceptions[] = {{0x8001, "illegal function"},     {0x8002, "illegal data address"},
                       {0x8003, "illegal data value"},   {0x8004, "server device failure"},
                       {0x8005, "acknowledge"},          {0x8006, "server device busy"},
                       {0x800A, "gateway path unavailable"}};
    for (const auto& e : kExceptions)
        if (e.code == code) {
            char text[80];
            std::snprintf(text, sizeof text, "exception %u, %s", static_cast<unsigned>(code & 0xFF), e.name);
            return {StreamFault::Refused, text};
        }
    switch (code) {
        case 0: return {};
        case 2: return {StreamFault::WrongAnswer, "reply: it answers another request"};
        case 3: return {StreamFault::WrongAnswer, "check sum: the reply came garbled"};
        // Also takes 0x800B, which is not in the table above: there a gateway replies that the
        // target device did not respond, so it counts as a lost link and not as a refusal.
        default: return {StreamFault::Lost, ResultCodeName(code)};
    }
}
