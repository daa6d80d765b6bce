#include "netbus/NetbusServer.h"

#include "netbus/MbLocalModbus.h"
#include "trace/tqlTraceDlg.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {
constexpr size_t kHeader = 6;

using Clock = std::chrono::steady_clock;

// Errors of accept that pass: the process or the system ran out of
// descriptors or memory for a moment, a signal came, or the connection
// being accepted broke. The listening socket itself is still sound.
bool PassingAcceptError(int number) {
    switch (number) {
    case WSAEINTR:
    case WSAECONNABORTED:
    case WSAECONNRESET:
    case WSAETIMEDOUT:
    case WSAENETDOWN:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
        return true;
    default:
        break;
    }
    const int e = number - 10000;
    return e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM || e == EPROTO || e == EPERM ||
           e == ENOSR || e == EAGAIN;
}

int Seconds(DWORD ms) { return ms == 0 ? 0 : static_cast<int>(ms < 1000 ? 1 : ms / 1000); }
}  // namespace

BOOL MbClientArray::Lock() {
    m_lock.lock();
    return TRUE;
}

BOOL MbClientArray::Unlock() {
    m_lock.unlock();
    return TRUE;
}

int MbClientArray::AddClient(MbBlockingSocket* socket, MbSockAddr* address) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (int i = 0; i < kServed; ++i) {
        auto& r = m_records[static_cast<size_t>(i)];
        if (r.IsEmpty()) {
            r.m_pSocket = socket;
            r.m_pAddress = address;
            return i;
        }
    }
    return -1;
}

void MbClientArray::RemoveClient(int index) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (index < 0 || index >= kRecords) return;
    auto& r = m_records[static_cast<size_t>(index)];
    r.m_pSocket = nullptr;
    r.m_pAddress = nullptr;
}

void MbClientArray::CloseClient(int index) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (index < 0 || index >= kRecords) return;
    auto& r = m_records[static_cast<size_t>(index)];
    // Only shut down: the connection's thread is blocked on the socket and
    // closes it itself, so the descriptor is never reused under its feet.
    if (!r.IsEmpty() && r.m_pSocket && r.m_pSocket->Handle() > 0) ::shutdown(r.m_pSocket->Handle(), SHUT_RDWR);
}

void MbClientArray::CloseAllClients() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (int i = 0; i < kServed; ++i) CloseClient(i);
}

int MbClientArray::Count() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    int n = 0;
    for (const auto& r : m_records) n += r.IsEmpty() ? 0 : 1;
    return n;
}

MbRemoteClient MbClientArray::GetClient(int index) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return index >= 0 && index < kRecords ? m_records[static_cast<size_t>(index)] : MbRemoteClient();
}

void MbClientArray::AddTxBytes(int index, DWORD n) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (index >= 0 && index < kRecords) m_records[static_cast<size_t>(index)].AddTxBytes(n);
}

void MbClientArray::AddRxBytes(int index, DWORD n) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (index >= 0 && index < kRecords) m_records[static_cast<size_t>(index)].AddRxBytes(n);
}

void MbClientArray::ResetTxRxCount(int index) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (index >= 0 && index < kRecords) m_records[static_cast<size_t>(index)].ResetTxRxCount();
}

NetbusServer::NetbusServer() : m_winsock(StartWinsock()) {}

NetbusServer::~NetbusServer() {
    // Connection threads use this object: they are ended before it goes.
    if (m_active.load() || m_threadCount.load() > 0) StopServer();
    if (m_winsock) StopWinsock();
}

BYTE NetbusServer::ComPort() {
    auto* serial = dynamic_cast<MbLocalModbus*>(m_pMaster);
    return serial ? serial->ComPort() : 0;
}

USHORT NetbusServer::ListeningPort() {
    if (m_listen.IsClosed()) return 0;
    MbSockAddr local;
    try {
        m_listen.GetSockAddr(local);
    } catch (const MbBlockingSocketException&) {
        return 0;
    }
    return local.Port();
}

BOOL NetbusServer::StartServer(const std::string& address, USHORT port, MbModbus* master) {
    try {
        MbSockAddr addr(address.c_str(), port);
        if (addr.sin_addr.s_addr == INADDR_NONE && address != "255.255.255.255")
            addr = MbBlockingSocket::GetHostByName(address.c_str(), port);
        m_listen.Create(SOCK_STREAM);
        const int one = 1;
        ::setsockopt(m_listen.Handle(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        m_listen.Bind(addr);
        // Room for every client a burst may bring (and the one refused), so
        // none waits for the system to retry its connect.
        m_listen.Listen(MbClientArray::kRecords);
    } catch (const MbBlockingSocketException& e) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[NetbusServer::StartServer] %s", e.what());
        m_listen.Cleanup();
        return FALSE;
    }
    m_pMaster = master;
    m_stopping = false;
    m_active = TRUE;
    m_address = address;
    m_port = port;
    CreateThread();
    return TRUE;
}

void NetbusServer::WaitBeforeAccepting() {
    std::unique_lock<std::mutex> lock(m_stopLock);
    m_stopWake.wait_for(lock, std::chrono::milliseconds(kAcceptRetryMs), [this] { return m_stopping.load(); });
}

BOOL NetbusServer::StopServer() {
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_stopping = true;
    }
    m_stopWake.notify_all();
    m_clients.CloseAllClients();
    // Wakes the thread waiting for the next client; the socket itself is
    // closed once no thread uses it any more.
    if (!m_listen.IsClosed()) ::shutdown(m_listen.Handle(), SHUT_RDWR);
    while (m_threadCount.load() > 0) {
        m_clients.CloseAllClients();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_listen.Cleanup();
    m_active = FALSE;
    return TRUE;
}

void NetbusServer::CreateThread() {
    IncrementThreadCount();  // counted before the thread runs, so StopServer never misses it
    std::thread(ServerThreadProc, this).detach();
}

UINT NetbusServer::ServerThreadProc(NetbusServer* server) {
    auto* client = new MbBlockingSocket();
    auto* peer = new MbSockAddr();
    int record = -1;
    try {
        // A signal, or a moment without descriptors or memory, is no reason
        // to stop listening: only a stop (or a listening socket that broke)
        // ends it.
        BOOL accepted = FALSE;
        while (!accepted && !server->m_stopping.load()) {
            try {
                accepted = server->m_listen.Accept(*client, *peer);
            } catch (const MbBlockingSocketException& e) {
                if (server->m_stopping.load() || !PassingAcceptError(e.GetErrorNumber())) throw;
                tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[NetbusServer::ServerThreadProc] %s; accepting again shortly",
                                               e.what());
                server->WaitBeforeAccepting();
            }
        }
        if (accepted) {
            server->CreateThread();  // the next client is awaited at once
            record = server->m_stopping.load() ? -1 : server->m_clients.AddClient(client, peer);
            if (record < 0) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[NetbusServer::ServerThreadProc] refused %s: no free client slot",
                                               peer->DottedDecimal().c_str());
            } else {
                server->m_clients.ResetTxRxCount(record);
                server->_Serve(*client, record);
            }
        }
    } catch (const MbBlockingSocketException& e) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[NetbusServer::ServerThreadProc] %s", e.what());
    }
    // Out of the array first: a stop shuts down only sockets still listed,
    // never a descriptor that is closed and may already be reused.
    if (record >= 0) server->m_clients.RemoveClient(record);
    client->Cleanup();
    delete client;
    delete peer;
    server->DecrementThreadCount();
    return 0;
}

BYTE NetbusServer::FailureCode(WORD result) const {
    if (!m_exceptionCodes) return kSlaveDeviceFailure;
    switch (result) {
    case MB_RESULT_TIMEOUT:
    case MB_RESULT_INVALID_RESPONSE:
    case MB_RESULT_CRC: return MbModbus::GATEWAY_TARGET_NO_RESPONSE;  // nothing sound came back from the device
    default: return MbModbus::GATEWAY_PATH_UNAVAILABLE;               // the port or connection to it is down
    }
}

void NetbusServer::_Serve(MbBlockingSocket& client, int record) {
    std::vector<BYTE> request(m_rxSize, 0);
    std::vector<BYTE> reply(m_txSize, 0);
    char header[kHeader];
    const int idle = Seconds(m_idleTimeout);
    const int seconds = Seconds(m_timeout);
    const bool serial = dynamic_cast<MbLocalModbus*>(m_pMaster) != nullptr;
    // A request arrives whole within the time-out from its first byte: a
    // client that sends a byte now and then holds its slot no longer.
    const auto limit = std::chrono::milliseconds(m_timeout > 0 ? m_timeout : 1000);
    Clock::time_point deadline{};
    auto receiveBy = [&](char* at, size_t wanted) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) throw MbBlockingSocketException("Request not complete within the time-out", WSAETIMEDOUT);
        return client.ReceiveMs(at, static_cast<int>(wanted), static_cast<DWORD>(left));
    };
    for (;;) {
        size_t got = 0;
        while (got < kHeader) {
            const int n = got == 0 ? client.Receive(header, static_cast<int>(kHeader), idle)
                                   : receiveBy(header + got, kHeader - got);
            if (n <= 0) return;  // the client closed
            if (got == 0) deadline = Clock::now() + limit;
            got += static_cast<size_t>(n);
        }
        const BYTE tid0 = static_cast<BYTE>(header[0]), tid1 = static_cast<BYTE>(header[1]);
        const DWORD length = static_cast<DWORD>(static_cast<BYTE>(header[4]) << 8 | static_cast<BYTE>(header[5]));
        // A body must hold a unit identifier and a function code and fit one Modbus frame.
        if (length < 2 || length > kMaxFrameLength || length > m_rxSize) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[NetbusServer::ServerThreadProc] refused header length %u",
                                           static_cast<unsigned>(length));
            return;
        }
        std::fill(request.begin(), request.end(), 0);
        got = 0;
        while (got < length) {
            const int n = receiveBy(reinterpret_cast<char*>(request.data()) + got, length - got);
            if (n <= 0) return;
            got += static_cast<size_t>(n);
        }
        std::fill(reply.begin(), reply.end(), 0);
        m_clients.AddRxBytes(record, length);

        WORD count = 0;
        WORD result = MB_RESULT_PORT_NOT_OPENED;
        if (m_pMaster) {
            std::vector<BYTE> query(request.begin(), request.begin() + length);
            result = m_pMaster->TxRxMessage(query, static_cast<WORD>(length), reply, 0, &count);
        }
        if (result == 0 && count == 0 && request[0] == MbLocalModbus::kBroadcastUnit) {
            // A broadcast on the serial line: the devices act on it and none
            // answers, so there is nothing to send back.
            tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[NetbusServer::ServerThreadProc] broadcast passed on, no reply");
            continue;
        }
        if (result == 0 && serial && (count == 0 || reply[0] != request[0])) {
            // Only the unit asked may answer a request; another unit's frame
            // on the line is dropped and the unit asked counts as silent.
            tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[NetbusServer::ServerThreadProc] dropped a reply of unit %d to a request for unit %d",
                                           count > 0 ? reply[0] : -1, request[0]);
            result = MB_RESULT_TIMEOUT;
        }
        std::vector<BYTE> out(kHeader, 0);
        if (result == 0 && count <= reply.size() && count <= kMaxFrameLength) {
            out.insert(out.end(), reply.begin(), reply.begin() + count);
        } else {
            BYTE code;
            if (result >= MB_RESULT_EXCEPTION_BASE)
                code = static_cast<BYTE>(result & 0xFF);  // the device's own exception
            else if (result == 0)  // a reply longer than a frame: the device answered wrongly
                code = FailureCode(MB_RESULT_INVALID_RESPONSE);
            else
                code = FailureCode(result);
            out.push_back(request[0]);
            out.push_back(static_cast<BYTE>(request[1] | 0x80));
            out.push_back(code);
        }
        const size_t bodyLength = out.size() - kHeader;
        out[0] = tid0;
        out[1] = tid1;
        out[2] = 0;
        out[3] = 0;
        out[4] = static_cast<BYTE>(bodyLength >> 8);
        out[5] = static_cast<BYTE>(bodyLength & 0xFF);
        const int sent = client.Write(reinterpret_cast<const char*>(out.data()), static_cast<int>(out.size()), seconds);
        if (sent < static_cast<int>(out.size())) return;
        m_clients.AddTxBytes(record, static_cast<DWORD>(bodyLength));
    }
}
