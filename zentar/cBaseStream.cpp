/*
 * Runs one device connection over a transport: callers open, close and send on their own threads,
 * while a worker thread handles purges and single parameter reads from its message queue. Written
 * bytes gather in m_out until Flush hands them to OnSend, which traces them with guarded data
 * masked and passes them to TransmitMsg. The state word holds the connection in its low byte and a
 * modifier such as purge, send or error in the next. A connection number, raised on open and
 * close, tells waits and failure reports that their connection is gone. EndThread refuses new uses
 * before it joins the thread.
 */
#include "zentar/cBaseStream.h"

#include "drivelink/DisconnectException.h"
#include "drivelink/cKor3Transport.h"
#include "netbus/MbSerialRate.h"
#include "platform/profile.h"
#include "registry/GuardedValues.h"
#include "registry/IRegistryIO.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

std::string StreamIniFile() {
    std::string ini;
    GetINIFileName(ini);
    return ini;
}

}  // namespace

// ----- construction, thread ------------------------------------------------

cBaseStream::cBaseStream(std::unique_ptr<CTransportLayer> transport) : m_pTransport(std::move(transport)) {
    // Each message id in this range gets its event before a thread can run. Later code only looks
    // them up with at(), which throws for an id outside the range.
    for (UINT m = WM_STREAM_INIT; m <= WM_STREAM_READ_PARAMETER; ++m) m_events[m] = std::make_unique<plat::Event>();
    // The open record starts with the transport's own default address.
    m_open.ipAddress = m_pTransport ? m_pTransport->GetIpAddress() : std::string();
    LoadDefaultBaudRate();
    LoadDefaultPort();
}

// Ending twice does no harm: a second EndThread finds no use to wait for and no thread to join, so
// the owner may have called it already.
cBaseStream::~cBaseStream() { EndThread(); }

// Returns FALSE while a thread exists or once EndThread has begun; m_ending is not cleared here,
// so an ended stream does not start again.
BOOL cBaseStream::StartThread() {
    if (m_thread.joinable() || m_ending) return FALSE;
    // The caller waits until the thread has stored its id. Before that m_threadId is 0 and _Post
    // refuses, so a purge requested right after the start would be lost.
    plat::Event started(true, false);
    m_thread = std::thread([this, &started] { _ThreadMain(&started); });
    started.Wait();
    return TRUE;
}

// Handles queued messages one by one and calls OnIdle only when the queue is empty, then sleeps
// until the next message. The handler is installed before the id is published, so the first posted
// message already reaches _Dispatch.
void cBaseStream::_ThreadMain(plat::Event* started) {
    plat::SetThreadMessageHandler([this](UINT m, WPARAM w, LPARAM l) { _Dispatch(m, w, l); });
    m_threadId = plat::CurrentThreadId();
    started->Set();
    while (!m_quit) {
        if (plat::PumpOneMessage()) continue;
        // Every message handled: the idle step.
        OnIdle();
        plat::WaitForMessage(INFINITE);
    }
    // The id goes first so that _Post refuses new messages; the handler goes next so that the last
    // pump empties the queue without calling into this stream.
    m_threadId = 0;
    plat::SetThreadMessageHandler(nullptr);
    plat::PumpMessages();  // nothing posted late is left behind for a dead thread
}

void cBaseStream::_Dispatch(UINT message, WPARAM w, LPARAM l) {
    // A failing handler must not end the thread: the owner still needs it
    // to end through EndThread.
    try {
        switch (message) {
            // Only marks the end: the loop in _ThreadMain stops after this message, and requests
            // still queued behind it are not carried out.
            case WM_QUIT: m_quit = true; break;
            case WM_STREAM_INIT: OnInit(w, l); break;
            case WM_STREAM_GO_ONLINE: OnGoOnline(w, l); break;
            case WM_STREAM_GO_OFFLINE: OnGoOffline(w, l); break;
            case WM_STREAM_PURGE: OnPurge(w, l); break;
            case WM_STREAM_PURGE_END: OnPurgeEnd(w, l); break;
            case WM_STREAM_RESYNC: OnResync(w, l); break;
            case WM_STREAM_READ_PARAMETER: OnReadParameter(w, l); break;
            // A packet is never posted (Flush sends on the caller's thread);
            // 32777 only wakes the thread for its idle step.
            default: break;
        }
    } catch (const std::exception& e) {
        tqlTraceDlg::PostMsg("[cBaseStream::_Dispatch] Command [%s] failed: %s", GetCommandName(message).c_str(),
                             e.what());
    }
}

// Ends in a fixed order: no new StreamUse succeeds, m_cancel wakes the waits, the running uses
// finish, and only then is the thread told to quit. It must not be called from the stream thread
// or by a thread that holds a StreamUse, as it would wait for itself.
void cBaseStream::EndThread() {
    {
        std::unique_lock<std::mutex> lock(m_useLock);
        m_ending = true;
        m_cancel.Set();
        m_useDone.wait(lock, [this] { return m_uses == 0; });
    }
    if (m_thread.joinable()) {
        PostThreadMessage(m_threadId.load(), WM_QUIT, 0, 0);
        m_thread.join();
    }
    // A purge the thread never reached holds nothing back any more.
    std::lock_guard<std::mutex> lock(m_purgeLock);
    m_purgesPending = 0;
    m_noPurgePending.Set();
}

// The check of m_ending and the count happen under one lock, so EndThread cannot see zero uses
// between them. Uses may nest, as Write calls Flush; if the stream ends in between, the inner one
// is refused while the outer still counts.
cBaseStream::StreamUse::StreamUse(cBaseStream& s) : m_s(s) {
    std::lock_guard<std::mutex> lock(m_s.m_useLock);
    m_ok = !m_s.m_ending;
    if (m_ok) ++m_s.m_uses;
}

// A refused use was never counted and must not count down. Notifying under the lock keeps
// EndThread from returning, and the stream from being destroyed, before the notification is done.
cBaseStream::StreamUse::~StreamUse() {
    if (!m_ok) return;
    std::lock_guard<std::mutex> lock(m_s.m_useLock);
    if (--m_s.m_uses == 0) m_s.m_useDone.notify_all();
}

// False when no thread is running or the post fails; callers that count or wait for the message
// depend on this answer.
BOOL cBaseStream::_Post(UINT message, WPARAM w, LPARAM l) {
    const DWORD tid = m_threadId.load();
    return tid != 0 && PostThreadMessage(tid, message, w, l);
}

// ----- events ---------------------------------------------------------------

void cBaseStream::_SetEvent(UINT message) { m_events.at(message)->Set(); }
void cBaseStream::_ResetEvent(UINT message) { m_events.at(message)->Reset(); }
BOOL cBaseStream::IsEventSet(UINT message) const { return m_events.at(message)->IsSet(); }

// TRUE only when the wanted event itself is set. The cancel event has index 1, so an ending stream
// gives FALSE just like a timeout, and EndThread can go on once this has returned.
BOOL cBaseStream::WaitForEvent(UINT message, DWORD ms) {
    StreamUse use(*this);
    if (!use) return FALSE;
    std::vector<plat::Event*> events{m_events.at(message).get(), &m_cancel};
    return plat::Event::WaitForMultiple(events, false, ms) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

// ----- state and status -----------------------------------------------------

void cBaseStream::_SetModState(DWORD mod) {
    // Only the second byte is replaced, and a failed exchange reloads old, so a connection state
    // stored meanwhile by another thread survives. For example 0x0102 with mod 0x0300 becomes
    // 0x0302, which GetStateText writes as STATE_ONLINE_SEND.
    DWORD old = m_state.load();
    while (!m_state.compare_exchange_weak(old, (old & 0xFF) | (mod & 0xFF00))) {
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[cBaseStream::_SetModState]- Set Mod State (%s)",
                                   GetStateText().c_str());
}

// Command, status and text change under one lock so that they belong together; the trace is posted
// after the lock is released. The status is returned so that a caller can record and return a
// failure in one statement.
int cBaseStream::_SetLastStatus(UINT command, int status, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_lastCommand = command;
        m_eLastStatus = status;
        m_lastText = text;
    }
    if (status != STATUS_OK && status != STATUS_DISPATCHED)
        tqlTraceDlg::PostMsg("[cBaseStream::_SetLastStatus]Command [%s],Status[%s] %s", GetCommandName(command).c_str(),
                             GetStatusName(status).c_str(), text.c_str());
    return status;
}

// Leaves m_lastCommand as it was, for failures such as those of opening that belong to no stream
// message.
int cBaseStream::_SetLastStatus(int status, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_eLastStatus = status;
        m_lastText = text;
    }
    if (status != STATUS_OK && status != STATUS_DISPATCHED)
        tqlTraceDlg::PostMsg("[cBaseStream::_SetLastStatus]Status[%s] %s", GetStatusName(status).c_str(),
                             text.c_str());
    return status;
}

std::string cBaseStream::GetStateText() const { return GetStateText(m_state.load()); }

// The whole value is compared first because the shutdown state is not built from the two bytes. A
// byte beyond its table adds no text, so an unknown state can give an empty string.
std::string cBaseStream::GetStateText(DWORD state) {
    if (state == STATE_SHUTTING_DOWN) return "STATE_SHUTTING_DOWN";
    static const char* const kLow[] = {"STATE_UNINITIALIZED", "STATE_OFFLINE", "STATE_ONLINE"};
    static const char* const kHigh[] = {"_MOD_CLEAR", "_IDLE", "_HOLD", "_SEND", "STATE_RECV", "_ERROR", "_PURGE"};
    std::string text;
    const DWORD low = state & 0xFF, high = (state >> 8) & 0xFF;
    if (low < 3) text = kLow[low];
    if (high < 7) text += kHigh[high];
    return text;
}

// Messages without a name, such as WM_STREAM_INIT and WM_STREAM_READ_PARAMETER, give an empty
// string, so their traces show empty brackets.
std::string cBaseStream::GetCommandName(UINT message) {
    switch (message) {
        case WM_STREAM_GO_ONLINE: return "Stream Go Online";
        case WM_STREAM_GO_OFFLINE: return "Stream Go Offline";
        case WM_STREAM_PURGE: return "Stream Purge";
        case WM_STREAM_SEND: return "Stream Send Data";
        case WM_STREAM_RESYNC: return "Stream Resysnc";
        case WM_STREAM_PURGE_END: return "Stream Purge End";
        case WM_STREAM_UNIT_TEST: return "Stream Unit Test";
        case WM_STREAM_NOTIFY_IDLE: return "Stream Notify Idle";
        default: return {};
    }
}

std::string cBaseStream::GetStatusName(int status) {
    switch (status) {
        case STATUS_OK: return "Ok";
        case STATUS_DISPATCHED: return "Dispatched";
        case STATUS_FAIL: return "Fail";
        case STATUS_MSG_FAILURE: return "Message Failure";
        case STATUS_REJECTED: return "Rejected";
        case STATUS_INTERNAL_ERROR: return "Internal Error";
        default: return {};
    }
}

// The lock keeps the status and its text from coming out of two different calls of _SetLastStatus.
std::string cBaseStream::GetLastStatusText() const {
    std::lock_guard<std::mutex> lock(m_statusLock);
    return GetStatusName(m_eLastStatus.load()) + ": " + m_lastText;
}

// Suspensions nest: each suspend needs its own unsuspend before the count is back at zero.
void cBaseStream::SuspendErrorMsgs(BOOL suspend, const char* who) {
    if (suspend) {
        ++m_suspendErrorMsgs;
        tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1, "[cBaseStream::SuspendErrorMsgs]- %s is suspending error messages",
                                       who);
    } else {
        // A failed exchange reloads n and the loop tests it again, so the count never drops below
        // zero and a surplus unsuspend changes nothing.
        int n = m_suspendErrorMsgs.load();
        while (n > 0 && !m_suspendErrorMsgs.compare_exchange_weak(n, n - 1)) {
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1,
                                       "[cBaseStream::SuspendErrorMsgs]- %s is unsuspending error messages", who);
    }
}

// ----- settings and paths ---------------------------------------------------

void cBaseStream::LoadDefaultPort() {
    // With no port in the settings, -1 becomes 65535 as a WORD. That lies outside 1 to 255, so
    // _OpenTransport hands -1 to the transport instead of a port number.
    const std::string ini = StreamIniFile();
    m_open.comPort = static_cast<WORD>(static_cast<int>(GetPrivateProfileInt("Serial", "Port", -1, ini.c_str())));
}

void cBaseStream::LoadDefaultBaudRate() {
    const std::string ini = StreamIniFile();
    m_open.baud = MbStoredBaudRate(ini, 19200);
}

// Splits "address=id": "drive1=3" gives the address "drive1" and device id 3. Without "=" the
// whole text is the address and the id stays. A path that starts with COM is kept as text but
// changes neither address nor method.
void cBaseStream::SetTcpPath(const char* path) {
    m_open.path = path ? path : "";
    if (m_open.path.rfind("COM", 0) == 0) return;
    const size_t eq = m_open.path.find('=');
    m_open.ipAddress = m_open.path.substr(0, eq);
    // The registry thread reads the device id while it sends: a path that
    // names the address the stream already has leaves it untouched.
    if (eq != std::string::npos) {
        const auto id = static_cast<WORD>(std::atoi(m_open.path.c_str() + eq + 1));
        if (m_open.deviceId != id) m_open.deviceId = id;
    }
    // Only the low byte, the kind of line, is replaced; the CMP flag above it stays.
    m_open.method = (m_open.method & ~0xFFu) | StreamOpenRecord::METHOD_TCP;
}

// Takes "COM3=12" as port 3 and device id 12, since atoi stops at the "=". Any other path, also a
// null one, is only stored as text and leaves port, id and method alone.
void cBaseStream::SetSerialPath(const char* path) {
    m_open.path = path ? path : "";
    if (m_open.path.rfind("COM", 0) != 0) return;
    m_open.comPort = static_cast<WORD>(std::atoi(m_open.path.c_str() + 3));
    const size_t eq = m_open.path.find('=');
    // The registry thread reads the device id while it sends: a path that
    // names the address the stream already has leaves it untouched.
    if (eq != std::string::npos) {
        const auto id = static_cast<WORD>(std::atoi(m_open.path.c_str() + eq + 1));
        if (m_open.deviceId != id) m_open.deviceId = id;
    }
    m_open.method = (m_open.method & ~0xFFu) | StreamOpenRecord::METHOD_SERIAL;
}

// Builds the path anew from the record's fields and stores it, so it names the current line even
// when OpenSerial or OpenTcp set the fields without a path. A path given without an id comes back
// with one.
std::string cBaseStream::GetPath() {
    char text[128];
    if ((m_open.method & 0xFF) == StreamOpenRecord::METHOD_TCP)
        std::snprintf(text, sizeof text, "%s=%d", m_open.ipAddress.c_str(), m_open.deviceId);
    else
        std::snprintf(text, sizeof text, "COM%d=%d", m_open.comPort, m_open.deviceId);
    m_open.path = text;
    return m_open.path;
}

// ----- opening and closing --------------------------------------------------

int cBaseStream::OpenSerial(WORD deviceId, WORD port, DWORD baud, BOOL useCmp) {
    // The CMP choice is stored in useCmp as well, because _OpenTransport builds the flag in method
    // from that field.
    m_open.method = useCmp ? (StreamOpenRecord::METHOD_CMP | StreamOpenRecord::METHOD_SERIAL)
                           : StreamOpenRecord::METHOD_SERIAL;
    m_open.deviceId = deviceId;
    m_open.comPort = port;
    m_open.baud = baud;
    m_open.useCmp = useCmp;
    return _OpenTransport(m_open);
}

// Port and baud rate keep their values, so the record still holds a serial line to go back to. A
// null address becomes an empty one.
int cBaseStream::OpenTcp(WORD deviceId, const char* ipAddress, BOOL useCmp) {
    m_open.method = useCmp ? (StreamOpenRecord::METHOD_CMP | StreamOpenRecord::METHOD_TCP)
                           : StreamOpenRecord::METHOD_TCP;
    m_open.deviceId = deviceId;
    m_open.ipAddress = ipAddress ? ipAddress : "";
    m_open.useCmp = useCmp;
    return _OpenTransport(m_open);
}

// Opens with whatever the record holds: the defaults loaded at construction, a path set since, or
// the values of the last open.
int cBaseStream::OpenStream() { return _OpenTransport(m_open); }

// Brings the transport online with the record's values and starts a new connection number. It
// returns 0 once online through a known method; after a failed Connect the state carries _ERROR
// and OnSend refuses packets until the modifier is cleared, as the next open does.
int cBaseStream::_OpenTransport(StreamOpenRecord& record) {
    _SetModState(_MOD_CLEAR);
    record.method = (record.useCmp ? static_cast<DWORD>(StreamOpenRecord::METHOD_CMP) : 0u) | (record.method & 0xFF);
    // Holds left over from an earlier connection end here; an Unhold that comes later finds zero
    // and does not count below it.
    m_holdCount = 0;
    CTransportLayer& t = *m_pTransport;
    t.SetDeviceId(record.deviceId);
    t.SetBaudRate(record.baud);
    // An online stream stays connected and only reports a failure. To change lines the caller
    // closes first, as ReconnectStream does.
    if (_ConnectionState() == STATE_ONLINE) return _SetLastStatus(STATUS_FAIL, "Stream already online");
    int result = 0;
    const bool tcp = (record.method & 0xFF) == StreamOpenRecord::METHOD_TCP;
    switch (record.method) {
        case 0x000:
        case 0x001:
        case 0x100:
        case 0x101:
            t.SetMode(tcp ? CTransportLayer::MODE_TCP : CTransportLayer::MODE_SERIAL,
                      (record.method & StreamOpenRecord::METHOD_CMP) ? TRUE : FALSE);
            t.SetDeviceId(record.deviceId);
            // The line the record names: a device handed to the project in
            // memory (Upload All, a device chosen from the scanner's list)
            // is reached there, not on the port the settings name. A record
            // without a port (none in the settings either) leaves it to them.
            if (tcp) t.SetIpAddress(record.ipAddress);
            else t.SetSerialPort(record.comPort >= 1 && record.comPort <= 255 ? record.comPort : -1);
            break;
        default:
            m_state = _ERROR;
            result = _SetLastStatus(STATUS_INTERNAL_ERROR, "Unknown open method");
            break;
    }
    if (t.Connect(TRUE, TRUE) != CTransportLayer::STATUS_OK) {
        _SetLastStatus(STATUS_FAIL, "failed to connect");
        _SetModState(_ERROR);
        return STATUS_FAIL;
    }
    // Raised only after a successful connect. A read or a failure report that still carries the
    // older number no longer matches and is not taken for this connection's.
    ++m_connection;
    m_state = STATE_ONLINE | _MOD_CLEAR;
    _SetEvent(WM_STREAM_GO_ONLINE);
    // These events may still be set from the previous connection; without the reset WaitOffline
    // would return at once although the stream is online.
    for (UINT m : {WM_STREAM_GO_OFFLINE, WM_STREAM_PURGE, WM_STREAM_RESYNC, WM_STREAM_SEND}) _ResetEvent(m);
    // Posted after the state is online. Until the stream thread has finished it, OnSend holds back
    // the packets of other threads.
    Purge();
    return result;
}

// Calls the handler directly instead of posting it, so the transport is disconnected when this
// returns, also without a stream thread. Returns -1 when there was nothing to close.
int cBaseStream::CloseStream() {
    if (_ConnectionState() == STATE_ONLINE || m_pTransport->IsConnected()) {
        OnGoOffline(0, 0);
        return 0;
    }
    return -1;
}

// The result of closing is ignored on purpose: a stream that was already closed is simply opened.
int cBaseStream::ReconnectStream() {
    tqlTraceDlg::PostMsg("[cBaseStream::ReconnectStream] Close and re-open the stream");
    CloseStream();
    return OpenStream();
}

// Returns 0 once the offline event is set, and -1 on a timeout or when the stream is ending.
int cBaseStream::WaitOffline() { return WaitForEvent(WM_STREAM_GO_OFFLINE, kEventWaitMs) ? 0 : -1; }

// ----- posted requests and their handlers -----------------------------------

int cBaseStream::Purge() {
    _PostPurge();
    return 1;
}

// The lock is held over both the post and the count. OnPurgeEnd needs the same lock, so a fast
// stream thread cannot count the purge down before it has been counted up.
void cBaseStream::_PostPurge() {
    std::lock_guard<std::mutex> lock(m_purgeLock);
    if (!_Post(WM_STREAM_PURGE)) return;  // no thread runs it
    ++m_purgesPending;
    m_noPurgePending.Reset();
}

BOOL cBaseStream::IsPurgePending() const {
    std::lock_guard<std::mutex> lock(m_purgeLock);
    return m_purgesPending > 0 ? TRUE : FALSE;
}

// Runs the handler on the calling thread, so the state is already clear when this returns.
int cBaseStream::Resync() {
    OnResync(0, 0);
    return 1;
}

int cBaseStream::NotifyIdle() {
    _Post(WM_STREAM_NOTIFY_IDLE);
    return 1;
}

void cBaseStream::OnInit(WPARAM, LPARAM) {
    m_lastCommand = WM_STREAM_INIT;
    m_state = STATE_OFFLINE;
}

// Updates only modifier, command and events; the connecting itself is done in _OpenTransport.
void cBaseStream::OnGoOnline(WPARAM, LPARAM) {
    m_lastCommand = WM_STREAM_GO_ONLINE;
    _SetModState(_MOD_CLEAR);
    _ResetEvent(WM_STREAM_GO_OFFLINE);
    _ResetEvent(WM_STREAM_PURGE);
    _SetEvent(WM_STREAM_GO_ONLINE);
}

void cBaseStream::OnGoOffline(WPARAM, LPARAM) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[cBaseStream::OnGoOffline] -Enter");
    // Before the transport lets go: a packet still out fails on a closed connection.
    ++m_connection;
    m_lastCommand = WM_STREAM_GO_OFFLINE;
    _ResetEvent(WM_STREAM_GO_ONLINE);
    _ResetEvent(WM_STREAM_PURGE);
    // Either side may still think it is connected, so both are asked. The state turns offline
    // before Disconnect, so a sender that checks it meanwhile drops its packet.
    if (_ConnectionState() == STATE_ONLINE || m_pTransport->IsConnected()) {
        m_state = STATE_OFFLINE | _MOD_CLEAR;
        m_pTransport->Disconnect();
    } else {
        _SetLastStatus(WM_STREAM_GO_OFFLINE, STATUS_FAIL, "Already offline");
    }
    m_idle = 1;
    // Set also when the stream was offline already, so WaitOffline does not run into its timeout.
    _SetEvent(WM_STREAM_GO_OFFLINE);
}

// A failure with fault None is stored even over a real one. That clears the record, after which
// the next real failure is kept.
void cBaseStream::_KeepLinkFailure(CTransportLayer::StreamFailure failure) {
    std::lock_guard<std::mutex> lock(m_failureLock);
    // The first failure is what ended the transfer: the requests that fail
    // after it (the line closed because of it) tell nothing of their own.
    if (failure.fault != CTransportLayer::StreamFault::None && m_linkFailure.fault != CTransportLayer::StreamFault::None)
        return;
    m_linkFailure = std::move(failure);
}

CTransportLayer::StreamFailure cBaseStream::LastLinkFailure() const {
    std::lock_guard<std::mutex> lock(m_failureLock);
    return m_linkFailure;
}

// The caller passes the connection number its request began with. If the stream was closed or
// reopened since, the message is only traced, so a late failure does not mark the registry that
// now uses another connection.
void cBaseStream::_ReportLineFailure(const std::string& message, unsigned connection) {
    if (connection != m_connection.load()) {
        tqlTraceDlg::PostMsg("[cBaseStream::_ReportLineFailure] A connection closed since: %s", message.c_str());
        return;
    }
    if (IRegistryIO* registry = _RegistryIO()) registry->SetStreamError(message);
}

// Starts the purge and posts its end behind the messages already queued. Until OnPurgeEnd runs,
// the modifier stays _PURGE and OnSend drops what reaches its state check.
void cBaseStream::OnPurge(WPARAM, LPARAM) {
    m_idle = 0;
    _SetLastStatus(WM_STREAM_PURGE, STATUS_OK, "");
    _SetModState(_PURGE);
    _Post(WM_STREAM_PURGE_END);
}

// The modifier is cleared before m_noPurgePending is set, so a packet waiting in OnSend does not
// wake up into the purge and get dropped. With two purges pending, the first end leaves one and
// the event stays unset until the second.
void cBaseStream::OnPurgeEnd(WPARAM, LPARAM) {
    _SetLastStatus(WM_STREAM_PURGE, STATUS_OK, "Purge Complete");
    _SetModState(_MOD_CLEAR);
    m_idle = 1;
    _SetEvent(WM_STREAM_PURGE);
    std::lock_guard<std::mutex> lock(m_purgeLock);
    if (m_purgesPending > 0) --m_purgesPending;
    if (m_purgesPending == 0) m_noPurgePending.Set();
}

// Clearing the modifier also lifts an error state, so an online stream accepts packets again.
void cBaseStream::OnResync(WPARAM, LPARAM) {
    _SetModState(_MOD_CLEAR);
    _ResetEvent(WM_STREAM_PURGE);
    m_idle = 1;
    _SetEvent(WM_STREAM_RESYNC);
}

// The request is prepared on the reader's thread before the item is queued; the stream thread then
// only has to run it.
cBaseStream::ParameterRead::ParameterRead(cKor3Transport* transport, BYTE menu, BYTE parameter) : item(transport) {
    item.RequestReadParameter(menu, parameter);
}

// Queues a read for the stream thread and waits for it. A result means the read was handled, not
// that it succeeded: after a disconnect its item is still pending. Null means the transport is of
// another kind, no thread runs, or the wait was given up. Shared ownership keeps the item alive
// when the stream thread finishes after the reader has left.
std::shared_ptr<cBaseStream::ParameterRead> cBaseStream::_ReadOnStreamThread(BYTE menu, BYTE parameter,
                                                                             DWORD waitMs) {
    auto* t = dynamic_cast<cKor3Transport*>(m_pTransport.get());
    if (!t) return nullptr;
    auto read = std::make_shared<ParameterRead>(t, menu, parameter);
    // Gives up a read whether it is still queued or already taken: erasing covers the first case,
    // the abandoned flag the second if the exchange has not begun. The posted message stays, and
    // takes the next queued read or finds none.
    auto forget = [&] {
        read->abandoned = true;
        std::lock_guard<std::mutex> lock(m_readsLock);
        for (auto it = m_reads.begin(); it != m_reads.end(); ++it)
            if (*it == read) {
                m_reads.erase(it);
                break;
            }
    };
    // What ends the wait besides the answer: the stream ending, the reads
    // cancelled (the owner closing), the connection closed (offline).
    const unsigned connection = _Connection();
    // Both numbers are taken before the read is queued, so a cancel or close during queueing is
    // noticed in the first pass of the loop.
    const unsigned cancels = m_readCancels.load();
    {
        std::lock_guard<std::mutex> lock(m_readsLock);
        m_reads.push_back(read);
    }
    // Without a stream thread nobody would do the read: fail at once.
    if (!_Post(WM_STREAM_READ_PARAMETER)) {
        forget();
        return nullptr;
    }
    // On the GUI thread the window keeps running: repaints, timers, the
    // user's clicks. No lock of the stream is held across it.
    const bool pump = IsGuiThread();
    // Counts the waiting reader down on leaving by either return, and only if it was counted up.
    struct Waiting {
        std::atomic<int>& n;
        bool on;
        ~Waiting() {
            if (on) --n;
        }
    } waiting{m_readsWaiting, pump};
    if (pump) ++m_readsWaiting;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Tested before the reasons to give up, so an answer that arrives together with the
        // timeout or a cancel is still delivered.
        if (read->done.IsSet()) return read;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (m_cancel.IsSet() || m_readCancels.load() != cancels || _Connection() != connection ||
            elapsed.count() >= static_cast<long long>(waitMs))
            break;
        // Cancelled reads and a changed connection set no event here, so the wait is cut into
        // slices of at most 10 ms to look at them. With waitMs 25 and 18 ms elapsed, the last
        // slice is 7 ms.
        const DWORD slice = static_cast<DWORD>(std::min<long long>(10, static_cast<long long>(waitMs) - elapsed.count()));
        if (pump) PumpAndWait(&read->done, slice);
        else plat::Event::WaitForMultiple({&read->done, &m_cancel}, false, slice);
    }
    // Given up: its late answer stays with it.
    forget();
    return nullptr;
}

void cBaseStream::OnReadParameter(WPARAM, LPARAM) {
    // The read is taken out under the lock but run without it, so other readers can queue or give
    // up during a slow exchange.
    std::shared_ptr<ParameterRead> read;
    {
        std::lock_guard<std::mutex> lock(m_readsLock);
        if (!m_reads.empty()) {
            read = m_reads.front();
            m_reads.pop_front();
        }
    }
    if (read && !read->abandoned) {
        try {
            read->item.ReadParameter(m_pTransport->GetDeviceId());
        } catch (const CDisconnectExceptionBase& e) {
            // The item stays pending; the waiting reader reports the failure.
            tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cBaseStream::OnReadParameter] %s", e.what());
        }
    }
    // Set for a skipped read and after a disconnect too, so that the reader does not wait out its
    // full time.
    if (read) read->done.Set();
    _SetEvent(WM_STREAM_READ_PARAMETER);
}

// ----- traffic --------------------------------------------------------------

int cBaseStream::Hold() {
    std::lock_guard<std::mutex> lock(m_holdLock);
    ++m_holdCount;
    return 0;
}

// Only the step to zero sends: after two Holds the first Unhold leaves 1 and the second flushes.
// An Unhold without a Hold flushes as well.
int cBaseStream::Unhold() {
    bool flush = false;
    {
        std::lock_guard<std::mutex> lock(m_holdLock);
        if (m_holdCount > 0) --m_holdCount;
        flush = m_holdCount == 0;
    }
    // The collected requests go out without the hold lock held.
    if (flush) Flush();
    return 0;
}

int cBaseStream::ReadArray(std::vector<BYTE>* target, int n) {
    m_in.ReadArray(target, n);
    return 0;
}

// All or nothing: with fewer than n bytes received it fails and takes none, so a caller may try
// again later.
int cBaseStream::Read(BYTE* target, int n) {
    if (n < 0 || m_in.GetSize() < n) return E_FAIL;
    try {
        m_in.Read(target, n);
    } catch (const std::exception&) {
        return E_FAIL;
    }
    return 0;
}

int cBaseStream::Peek(BYTE* target, int n) {
    if (n < 0 || m_in.GetSize() < n) return E_FAIL;
    try {
        m_in.Peek(target, n);
    } catch (const std::exception&) {
        return E_FAIL;
    }
    return 0;
}

// Fills the buffer and flushes as often as the data needs. With 300 bytes free and 500 to write,
// 300 go out with what was there and 200 stay in the buffer. That rest waits for a later write or
// Flush.
int cBaseStream::Write(const BYTE* data, int n) {
    StreamUse use(*this);
    if (!use || n < 0) return E_FAIL;
    try {
        while (m_out.GetFree() < n) {
            const int free = m_out.GetFree();
            m_out.Append(data, free);
            data += free;
            n -= free;
            Flush();
            if (!m_out.IsEmpty()) return E_FAIL;  // the stream is ending
        }
        m_out.Append(data, n);
    } catch (...) {
        return E_FAIL;
    }
    return 0;
}

// Unlike Write it flushes after each chunk, so nothing stays behind. Bytes left by an earlier
// Write go out ahead of the array in the same packet; an empty array sends nothing, not even
// those.
int cBaseStream::WriteArray(const std::vector<BYTE>* data) {
    StreamUse use(*this);
    if (!use) return E_FAIL;
    try {
        size_t at = 0;
        while (at < data->size()) {
            // A negative free count is raised to 0 before the cast, which would otherwise make it
            // huge. A full buffer gives a chunk of 0, and the Flush below makes room for the next
            // round.
            const size_t chunk = std::min(data->size() - at, static_cast<size_t>(std::max(m_out.GetFree(), 0)));
            for (size_t i = 0; i < chunk; ++i) m_out.Append(&(*data)[at + i], 1);
            at += chunk;
            Flush();
            if (!m_out.IsEmpty()) return E_FAIL;  // the stream is ending
        }
    } catch (...) {
        return E_FAIL;
    }
    return 0;
}

// Sends on the caller's thread and returns the last status. With an empty buffer or an ending
// stream that status is an older one and tells nothing about this call.
int cBaseStream::Flush() {
    StreamUse use(*this);
    if (!use) return m_eLastStatus;
    if (m_out.IsEmpty()) return m_eLastStatus;
    tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1, " ");
    tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1, "=========================");
    tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1, "[cBaseStream::Flush]- executed, send registry protocol");
    // TakeAll empties the buffer before the sending starts, so a packet that OnSend drops is not
    // sent again by the next Flush.
    OnSend(0, m_out.TakeAll());
    ++m_uiDispatched;
    return m_eLastStatus;
}

void cBaseStream::OnSend(WPARAM, std::vector<BYTE> packet) {
    // A purge asked for before this packet (the one of a fresh connection)
    // ends first: it would drop the packet, which belongs to the connection
    // after it. The stream thread itself never waits for its own purge.
    if (plat::CurrentThreadId() != m_threadId.load() && IsPurgePending())
        plat::Event::WaitForMultiple({&m_noPurgePending, &m_cancel}, false, kEventWaitMs);
    _ResetEvent(WM_STREAM_PURGE);
    _ResetEvent(WM_STREAM_SEND);
    // The guard key and passwords never reach the trace, also when their
    // write is split over two packets.
    size_t masked = std::string::npos;
    if (!packet.empty()) {
        // A guarded write may have its header in one packet and its data in the next. The last
        // bytes of the previous packet are therefore put in front of this one before the search.
        std::lock_guard<std::mutex> lock(m_traceLock);
        std::vector<BYTE> scan = m_traceTail;
        scan.insert(scan.end(), packet.begin(), packet.end());
        const size_t start = GuardedValues::GuardedDataStart(scan.data(), scan.size());
        const bool continued = m_traceMaskedToEnd;
        const size_t carried = m_traceTail.size();
        // A guarded value of up to this many bytes may go on in the next packet.
        constexpr size_t kLongestGuardedValue = 64;
        // Both carry-overs are set anew for each packet, so a full mask from the previous packet
        // does not last beyond this one by itself.
        m_traceMaskedToEnd = false;
        m_traceTail.clear();
        if (start != std::string::npos) {
            // Turns a position in scan into one in the packet, masking from there to its end. With
            // 6 bytes carried, a start of 10 gives 4; a start of 4 lies in the old bytes and gives
            // 0.
            masked = start > carried ? start - carried : 0;
            // Only a full block can end inside a datagram: a flush sends whole ones.
            m_traceMaskedToEnd = packet.size() >= static_cast<size_t>(StreamBuffer::kCapacity) &&
                                 scan.size() - start < kLongestGuardedValue;
        } else {
            constexpr size_t kHeader = 6;  // object id, parameter id, command
            m_traceTail.assign(scan.end() - static_cast<std::ptrdiff_t>(std::min(scan.size(), kHeader)), scan.end());
        }
        // The previous packet ended inside a guarded value of unknown rest, so this one is hidden
        // whole.
        if (continued) masked = 0;
    }
    // The packet is traced before the state checks, so the trace also shows packets that are
    // dropped below.
    for (size_t at = 0; at < packet.size(); at += 12) {
        std::string line = "[cBaseStream::OnSend] RIDs: ";
        char hex[4];
        for (size_t i = at; i < packet.size() && i < at + 12; ++i) {
            if (i >= masked) {
                line += "** ";
                continue;
            }
            std::snprintf(hex, sizeof hex, "%02x ", packet[i]);
            line += hex;
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1, "%s", line.c_str());
    }
    // An error state is refused with STATUS_FAIL, before m_idle changes; a purge or a closed
    // connection further down gives STATUS_MSG_FAILURE instead.
    if (_ModState() == _ERROR) {
        _SetLastStatus(WM_STREAM_SEND, STATUS_FAIL, "In STATE_ERROR");
        tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1, "[cBaseStream::OnSend]In STATE_ERROR, no data sent ");
        return;
    }
    m_idle = 0;
    _SetLastStatus(WM_STREAM_SEND, STATUS_OK, "");
    if (_ModState() == _PURGE || _ConnectionState() != STATE_ONLINE) {
        _SetLastStatus(WM_STREAM_SEND, STATUS_MSG_FAILURE, "Send msg being dropped");
        return;
    }
    _SetModState(_SEND);
    int status = 0;
    {
        // One packet is transmitted at a time. The lock is recursive, so a TransmitMsg that sends
        // again on the same thread does not block itself.
        std::lock_guard<std::recursive_mutex> lock(m_sendLock);
        TransmitMsg(packet, &status);
    }
    // Set when TransmitMsg has returned, whatever its result; a dropped packet leaves the event
    // reset.
    _SetEvent(WM_STREAM_SEND);
}

// Stands in where a derived stream brings no protocol: nothing is sent, and both the result and
// status are -1.
int cBaseStream::TransmitMsg(const std::vector<BYTE>&, int* status) {
    *status = -1;
    return -1;
}

// These also fail without touching their output arguments, so a caller must look at the result
// first.
int cBaseStream::ReadParameter(BYTE, BYTE, int*, int*) { return -1; }
int cBaseStream::WriteParameter(BYTE, BYTE, int, UINT) { return -1; }

int cBaseStream::GetLastErrorCode(int* code) {
    *code = -1;
    return -1;
}

int cBaseStream::GetLastErrorText(std::string* text) {
    *text = "UNKOWN";
    return -1;
}
