#include "netbus/MbRemoteModbus.h"

#include "trace/GuardedParameters.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

CALDX_IMPLEMENT_DYNAMIC(MbRemoteModbus, MbModbus)

namespace {
constexpr size_t kBufferSize = 1024;
constexpr size_t kHeader = 6;
// The longest protocol data unit a Modbus TCP frame carries.
constexpr size_t kMaxPdu = 253;
// A host that is no dotted address, so that a new master has no peer.
const char* const kNoHost = "(no host)";

using Clock = std::chrono::steady_clock;
}  // namespace

MbRemoteModbus::MbRemoteModbus() : m_host(kNoHost), m_peer(INADDR_NONE, 502), m_local(INADDR_NONE, 502) {
    m_reply.assign(kBufferSize, 0);
    m_request.assign(kBufferSize, 0);
}

MbRemoteModbus::~MbRemoteModbus() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[MbRemoteModbus::~MbRemoteModbus] FYI: (%s) destructor executed ",
                                   WhoAmI().c_str());
    CloseConnection(FALSE);
}

BOOL MbRemoteModbus::IsActive() { return m_peer.sin_addr.s_addr != INADDR_NONE ? TRUE : FALSE; }

std::string MbRemoteModbus::WhoAmI() {
    char buf[320];
    // The socket and host change under the master's lock.
    Lock();
    snprintf(buf, sizeof buf, " (Socket Handle: %d, IP %s)", m_socket.Handle(), m_host.c_str());
    Unlock();
    return buf;
}

std::string MbRemoteModbus::ErrorMessage(WORD result) {
    switch (result) {
    case 1000: return "Buffer Overflow";
    case 1001: return "Socket Error";
    case 1002: return "Write Socket Error";
    case 1003: return "Read Socket Error";
    case 1004: return "Socket not connected";
    default: return MbModbus::ErrorMessage(result);
    }
}

BOOL MbRemoteModbus::openConnection(BOOL traceErrors, const std::string& host, WORD port, DWORD timeoutMs) {
    {
        std::lock_guard<std::mutex> l(m_recoverMutex);
        m_recoverStopped = false;
    }
    return _Open(traceErrors, host, port, timeoutMs);
}

BOOL MbRemoteModbus::_Open(BOOL traceErrors, const std::string& host, WORD port, DWORD timeoutMs) {
    _ResetLastError();
    const std::string useHost = host.empty() ? m_host : host;
    const WORD usePort = port == 0 ? m_port : port;
    _Close(TRUE);
    Lock();
    if (timeoutMs != 0) m_timeout = timeoutMs;
    m_host = useHost;
    m_port = usePort;
    const DWORD connectMs = m_timeout;
    Unlock();
    // The connection is made on a socket of its own, within the time-out and
    // without the master's lock, so other users of the master never wait on
    // a peer that does not answer.
    MbSockAddr peer(useHost.c_str(), usePort);
    MbSockAddr local;
    MbBlockingSocket socket;
    try {
        socket.Create(SOCK_STREAM);
        if (peer.sin_addr.s_addr == INADDR_NONE) peer = MbBlockingSocket::GetHostByName(useHost.c_str(), usePort);
        socket.ConnectMs(peer, connectMs);
        socket.GetSockAddr(local);
    } catch (const MbBlockingSocketException& e) {
        m_lastError = e.GetErrorNumber();
        m_lastErrorText = e.GetErrorMessage();
        if (traceErrors)
            tqlTraceDlg::PostMsg("[MbRemoteModbus::openConnection] MbBlockingSocketException - %s ( Error: %d) ",
                                 m_lastErrorText.Get().c_str(), m_lastError.Get());
        socket.Cleanup();
        return FALSE;
    }
    Lock();
    m_socket.Cleanup();  // one another thread opened meanwhile
    m_socket = socket;
    m_maybeStale = false;
    m_local = local;
    m_peer = peer;
    Unlock();
    tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[MbRemoteModbus::openConnection] FYI: (%s) Ethernet Connection Opened",
                                   WhoAmI().c_str());
    return TRUE;
}

BOOL MbRemoteModbus::CloseConnection(BOOL silent) {
    InterruptRecover();
    return _Close(silent);
}

void MbRemoteModbus::InterruptRecover() {
    {
        std::lock_guard<std::mutex> l(m_recoverMutex);
        m_recoverStopped = true;
    }
    m_recoverWake.notify_all();
}

BOOL MbRemoteModbus::_Close(BOOL silent) {
    _ResetLastError();
    MbSockAddr built(m_host.c_str(), m_port);
    Lock();
    try {
        if (IsActive()) {
            m_peer = built;
            m_local = built;
            m_socket.Close();
            Unlock();
            if (!silent)
                tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS,
                                               "[MbRemoteModbus::CloseConnection] FYI: (%s) Ethernet Connection closed ",
                                               WhoAmI().c_str());
        } else {
            Unlock();
        }
    } catch (const MbBlockingSocketException& e) {
        m_lastError = e.GetErrorNumber();
        m_lastErrorText = e.GetErrorMessage();
        tqlTraceDlg::PostMsg("[MbRemoteModbus::CloseConnection] MbBlockingSocketException - %s\n", m_lastErrorText.Get().c_str());
        m_socket.Cleanup();
        Unlock();
        return FALSE;
    }
    return TRUE;
}

WORD MbRemoteModbus::TxRxMessage(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                                 WORD responseLength, WORD* actualLength) {
    if (m_reconnect && !openConnection(TRUE, m_host, m_port, m_timeout)) return MB_RESULT_NOT_CONNECTED;
    return TxRxMBAP(query, queryLength, response, responseLength, actualLength);
}

WORD MbRemoteModbus::TxRxMBAP(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                              WORD responseLength, WORD* actualLength) {
    return _TxRx(nullptr, query, queryLength, response, responseLength, actualLength);
}

WORD MbRemoteModbus::TxRxBehind(Ahead& ahead, std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                                WORD responseLength, WORD* actualLength) {
    ahead.actualLength = 0;
    if (m_reconnect && !openConnection(TRUE, m_host, m_port, m_timeout)) {
        ahead.result = MB_RESULT_NOT_CONNECTED;
        return MB_RESULT_NOT_CONNECTED;
    }
    return _TxRx(&ahead, query, queryLength, response, responseLength, actualLength);
}

WORD MbRemoteModbus::_TxRx(Ahead* ahead, std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                           WORD responseLength, WORD* actualLength) {
    _ResetLastError();
    if (response.size() < responseLength) response.assign(responseLength, 0);
    const WORD aheadLength = ahead ? static_cast<WORD>(ahead->query.size()) : 0;
    if (ahead && ahead->response.size() < ahead->responseLength) ahead->response.assign(ahead->responseLength, 0);
    // Until the reply to the request ahead is in, the exchange's result is its result too.
    bool aheadDone = false;
    const auto end = [&](WORD result) {
        if (ahead && !aheadDone) ahead->result = result;
        return result;
    };
    if (!Lock()) {
        tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP]Lock Failed");
        return end(MB_RESULT_LOCK);
    }
    m_responseTime.Start();
    if (!IsActive()) {
        tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP]Not Connected, TCP Ip address not defined.");
        m_responseTime.End();
        Unlock();
        return end(MB_RESULT_NOT_CONNECTED);
    }
    const size_t aheadFrame = ahead ? aheadLength + kHeader : 0;
    if (aheadFrame + queryLength + kHeader > m_request.size() || responseLength > m_reply.size() ||
        queryLength > query.size() || queryLength == 0 ||
        (ahead && (aheadLength == 0 || ahead->responseLength > m_reply.size()))) {
        tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP]Error requested size to large for buffers");
        m_responseTime.End();
        Unlock();
        return end(MB_RESULT_BUFFER_OVERFLOW);
    }
    // Every request carries a transaction id of its own, so that a late reply
    // to an earlier request can never be taken for the answer to this one.
    const auto frame = [&](size_t at, const std::vector<BYTE>& q, WORD length) {
        const WORD id = ++m_transactionId;
        m_request[at] = static_cast<BYTE>(id >> 8);
        m_request[at + 1] = static_cast<BYTE>(id & 0xFF);
        m_request[at + 2] = 0;
        m_request[at + 3] = 0;
        m_request[at + 4] = static_cast<BYTE>(length >> 8);
        m_request[at + 5] = static_cast<BYTE>(length & 0xFF);
        std::copy(q.begin(), q.begin() + length, m_request.begin() + static_cast<std::ptrdiff_t>(at + kHeader));
        return id;
    };
    const WORD aheadTid = ahead ? frame(0, ahead->query, aheadLength) : 0;
    const WORD tid = frame(aheadFrame, query, queryLength);
    const int frameLength = static_cast<int>(aheadFrame + queryLength + kHeader);
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeout);
    // Set again below when the exchange ends well: an exchange that fails
    // may leave bytes of its reply on the connection.
    const bool drain = m_maybeStale;
    m_maybeStale = true;
    try {
        if (drain) {
            // Bytes still waiting from an earlier exchange (a reply that came
            // after its time-out) belong to no request: drop them.
            while (m_socket.IsDataWaiting()) {
                char junk[256];
                if (m_socket.ReceiveMs(junk, sizeof junk, 0) <= 0) break;
            }
        }
        // The request ahead and this one leave in one write: the peer has
        // both before it answers the first.
        int sent = m_socket.WriteMs(reinterpret_cast<const char*>(m_request.data()), frameLength, m_timeout);
        if (sent != frameLength) {
            tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP] Error failed to write request(%s) Expected to send(%d bytes) did not match actual bytes sent(%d).",
                                 WhoAmI().c_str(), frameLength, sent);
            _DebugDumpModbusMessage(query, queryLength, TRUE, FALSE);
            m_responseTime.End();
            Unlock();
            return end(MB_RESULT_WRITE_SOCKET);
        }
        size_t have = 0;
        bool whole = false;
        if (ahead) {
            ahead->result = _ReadReply(aheadTid, 0, ahead->query, aheadLength, ahead->response, &ahead->actualLength,
                                       deadline, have, whole);
            aheadDone = true;
            if (!whole) {
                // What the second request brings back is left on the line.
                Unlock();
                return ahead->result;
            }
            m_responseTime.Start();
        }
        const WORD result = _ReadReply(tid, aheadFrame, query, queryLength, response, actualLength,
                                       ahead ? Clock::now() + std::chrono::milliseconds(m_timeout) : deadline, have, whole);
        // Whole, whatever came after it is dropped with the buffer, and the
        // connection holds nothing of this exchange.
        if (whole) m_maybeStale = false;
        Unlock();
        return result;
    } catch (const MbBlockingSocketException& e) {
        m_responseTime.End();
        m_lastError = e.GetErrorNumber();
        m_lastErrorText = e.GetErrorMessage();
        if (!IsScanning()) {
            tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP] %s Ethernet MbBlockingSocketException detected - [%s] after %.1f msec(timeout %d sec).",
                                 WhoAmI().c_str(), m_lastErrorText.Get().c_str(), static_cast<double>(ResponseTime()),
                                 static_cast<int>(m_timeout / 1000));
            _DebugDumpEthernetHeader(m_request, kHeader, TRUE, FALSE);
            _DebugDumpModbusMessage(query, queryLength, TRUE, FALSE);
        }
        Unlock();
        return end(MB_RESULT_SOCKET);
    }
}

WORD MbRemoteModbus::_ReadReply(WORD tid, size_t requestAt, const std::vector<BYTE>& query, WORD queryLength,
                                std::vector<BYTE>& response, WORD* actualLength, Clock::time_point deadline,
                                size_t& have, bool& whole) {
    whole = false;
    auto remainingMs = [&]() -> DWORD {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<DWORD>(left) : 0u;
    };
    // The request's header, for the traces.
    const auto requestHeader = [&] {
        return std::vector<BYTE>(m_request.begin() + static_cast<std::ptrdiff_t>(requestAt),
                                 m_request.begin() + static_cast<std::ptrdiff_t>(requestAt + kHeader));
    };
    // The reply is read in as few pieces as the peer sends it: header and
    // body usually come in one. Bytes in front of it that belong to no
    // request (a late reply, a stray byte) are dropped; bytes after it stay
    // in front of the buffer for a reply that follows (of a request sent
    // ahead of this one's successor), else they go with the buffer.
    bool peerClosed = false;
    bool firstRead = have == 0;
    auto readMore = [&]() -> bool {
        if (peerClosed || have >= m_reply.size()) return false;
        // The first read waits in the receive (the reply is seldom there
        // yet); a further piece waits for what is left of the time.
        char* at = reinterpret_cast<char*>(m_reply.data() + have);
        const int room = static_cast<int>(m_reply.size() - have);
        int r = firstRead ? m_socket.ReceiveWaitingMs(at, room, m_timeout) : m_socket.ReceiveMs(at, room, remainingMs());
        firstRead = false;
        if (r <= 0) {  // the peer closed the connection
            peerClosed = true;
            return false;
        }
        have += static_cast<size_t>(r);
        return true;
    };
    // The peer closed the connection before a frame it had begun was whole.
    auto lostReply = [&]() -> WORD {
        tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP] failed response read (%s)  Received (%d bytes) which does not cover the ethernet header(%d bytes).",
                             WhoAmI().c_str(), 0, static_cast<int>(kHeader));
        m_responseTime.End();
        return MB_RESULT_READ_SOCKET;
    };
    auto drop = [&](size_t n) {
        std::memmove(m_reply.data(), m_reply.data() + n, have - n);
        have -= n;
    };
    for (;;) {
        while (have < kHeader && readMore()) {
        }
        if (have < kHeader) {
            tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP] failed response read (%s)  Received (%d bytes) which does not cover the ethernet header(%d bytes).",
                                 WhoAmI().c_str(), static_cast<int>(have), static_cast<int>(kHeader));
            _DebugDumpEthernetHeader(requestHeader(), kHeader, TRUE, FALSE);
            _DebugDumpEthernetHeader(m_reply, static_cast<WORD>(have), FALSE, FALSE);
            m_responseTime.End();
            return MB_RESULT_READ_SOCKET;
        }
        // Where our reply starts: its transaction id and protocol 0.
        size_t ours = have;
        for (size_t at = 0; at + kHeader <= have; ++at)
            if (m_reply[at] == (tid >> 8) && m_reply[at + 1] == (tid & 0xFF) && m_reply[at + 2] == 0 &&
                m_reply[at + 3] == 0) {
                ours = at;
                break;
            }
        if (ours != 0) {
            // In front of it: a whole reply to another request (a late
            // one: same unit, a length a reply can have), dropped whole,
            // or bytes of no frame, dropped up to our reply.
            const size_t foreignLength = (static_cast<size_t>(m_reply[4]) << 8) | m_reply[5];
            const bool foreign = m_reply[2] == 0 && m_reply[3] == 0 && foreignLength >= 2 &&
                                 foreignLength <= kMaxPdu + 1 && (have <= kHeader || m_reply[kHeader] == query[0]) &&
                                 (ours == have || ours >= kHeader + foreignLength);
            if (foreign) {
                if (have < kHeader + foreignLength) {
                    if (!readMore()) return lostReply();
                    continue;
                }
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[MbRemoteModbus::TxRxMBAP] (%s) discarded a reply with transaction id %d while waiting for %d",
                                               WhoAmI().c_str(), (m_reply[0] << 8) | m_reply[1], tid);
                drop(kHeader + foreignLength);
            } else if (ours < have) {
                drop(ours);
            } else {
                // Our reply may start in the last bytes: keep them and read on.
                drop(have - (kHeader - 1));
                if (!readMore()) return lostReply();
            }
            continue;
        }
        const size_t dataLength = (static_cast<size_t>(m_reply[4]) << 8) | m_reply[5];
        if (dataLength + kHeader > m_reply.size()) {
            tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP] failed response read (%s)  Ethernet Header indicates data quantity(%d) this will overflow our buffer(%d).",
                                 WhoAmI().c_str(), static_cast<int>(dataLength),
                                 static_cast<int>(m_reply.size() - kHeader));
            m_responseTime.End();
            return MB_RESULT_BUFFER_OVERFLOW;
        }
        while (have < kHeader + dataLength && readMore()) {
        }
        const size_t data = std::min(have, kHeader + dataLength) - kHeader;
        m_responseTime.End();
        if (data < dataLength || dataLength < 2) {
            tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP] failed response read (%s)  Received data(%d) which is not all the bytes as indicated by the ethernet response header(%d)",
                                 WhoAmI().c_str(), static_cast<int>(data), static_cast<int>(dataLength));
            _DebugDumpEthernetHeader(requestHeader(), kHeader, TRUE, FALSE);
            _DebugDumpEthernetHeader(m_reply, kHeader, FALSE, FALSE);
            _DebugDumpModbusMessage(query, queryLength, TRUE, FALSE);
            _DebugDumpModbusMessage(m_reply, static_cast<WORD>(kHeader + data), FALSE, FALSE, kHeader);
            return MB_RESULT_READ_SOCKET;
        }
        // Ours, whole.
        whole = true;
        WORD result = 0;
        if (m_reply[7] & 0x80) {
            // An exception reply names the request's function + 0x80 and
            // carries one code; any other reply with the high bit is malformed.
            if (m_reply[7] != (query[1] | 0x80) || dataLength != 3 || !IsKnownExceptionCode(m_reply[8])) {
                tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP] %s malformed exception reply (function 0x%x, %d bytes) to function 0x%x",
                                     WhoAmI().c_str(), m_reply[7], static_cast<int>(dataLength), query[1]);
                result = MB_RESULT_INVALID_RESPONSE;
            } else {
                result = ExceptionResult(m_reply[8]);
                if (!IsScanning()) {
                    tqlTraceDlg::PostMsg("[MbRemoteModbus::TxRxMBAP] Exception response detected %s ErrorCode: 0x%x  ",
                                         WhoAmI().c_str(), result);
                    _DebugDumpModbusMessage(query, queryLength, TRUE, FALSE);
                    _DebugDumpModbusMessage(m_reply, static_cast<WORD>(kHeader + data), FALSE, FALSE, kHeader);
                }
            }
        } else {
            if (response.size() < dataLength) response.resize(dataLength, 0);
            std::copy(m_reply.begin() + kHeader, m_reply.begin() + static_cast<std::ptrdiff_t>(kHeader + dataLength),
                      response.begin());
            if (actualLength) *actualLength = static_cast<WORD>(dataLength);
            if (!IsScanning() && TraceWanted(TRACE_MODBUS)) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, " ");
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[MbRemoteModbus::TxRxMBAP] FYI Valid Transfer, Dump (%s) Response Time %.1f MiliSec",
                                               WhoAmI().c_str(), static_cast<double>(ResponseTime()));
                _DebugDumpEthernetHeader(requestHeader(), kHeader, TRUE, TRUE);
                _DebugDumpEthernetHeader(m_reply, kHeader, FALSE, TRUE);
                _DebugDumpModbusMessage(query, queryLength, TRUE, TRUE);
                _DebugDumpModbusMessage(m_reply, static_cast<WORD>(kHeader + dataLength), FALSE, TRUE, kHeader);
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, " ");
            }
        }
        drop(kHeader + dataLength);
        return result;
    }
}

bool MbRemoteModbus::IsKnownExceptionCode(BYTE code) const {
    if (MbIsDefinedExceptionCode(code)) return true;
    // With the exception-offset rule, a gateway's codes above the offset
    // report the serial line's failures.
    return m_comExceptionEnabled && code > m_commExceptionOffset;
}

WORD MbRemoteModbus::ExceptionResult(BYTE code) const {
    if (m_comExceptionEnabled) {
        // A gateway in front of a serial line reports the line's failures:
        // they become the results the serial master would have given.
        if (code == GATEWAY_PATH_UNAVAILABLE) return MB_RESULT_PORT_NOT_OPENED;
        if (code == GATEWAY_TARGET_NO_RESPONSE) return MB_RESULT_TIMEOUT;
        // The offset rule never turns an exception reply into success (0).
        if (code > m_commExceptionOffset) return static_cast<WORD>(code - m_commExceptionOffset);
    }
    return static_cast<WORD>(MB_RESULT_EXCEPTION_BASE + code);
}

BOOL MbRemoteModbus::Recover() {
    // The master's lock is always taken before the recover mutex, never
    // inside it: the text is made first.
    const std::string who = WhoAmI();
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[MbRemoteModbus::Recover] (RecoverLevel=%d) Closing Socket %s and opening a new socket",
                                   GetRecoverLevel(), who.c_str());
    bool stopped = false;
    {
        std::unique_lock<std::mutex> l(m_recoverMutex);
        stopped = m_recoverWake.wait_for(l, std::chrono::milliseconds(m_recoverPauseMs.load()),
                                         [this] { return m_recoverStopped; });
    }
    if (stopped) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[MbRemoteModbus::Recover] (RecoverLevel=%d) Stopped before reconnecting %s",
                                       GetRecoverLevel(), who.c_str());
        IncRecoverLevel();
        return FALSE;
    }
    // Under the master's lock: another thread's transaction on the old
    // socket ends before it is closed, and none starts until the new one is
    // in place.
    Lock();
    struct Release {
        MbRemoteModbus* self;
        ~Release() { self->Unlock(); }
    } release{this};
    {
        // A close or a stop that came meanwhile keeps the master closed.
        std::lock_guard<std::mutex> l(m_recoverMutex);
        if (m_recoverStopped) {
            IncRecoverLevel();
            return FALSE;
        }
    }
    m_socket.Cleanup();
    const std::string host = m_host;
    BOOL ok = _Open(TRUE, host, m_port, m_timeout);
    if (m_socket.Handle() != 0) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[MbRemoteModbus::Recover] (RecoverLevel=%d) Restarted Socket %s",
                                       GetRecoverLevel(), WhoAmI().c_str());
    } else {
        tqlTraceDlg::PostMsg("[MbRemoteModbus::Recover] (RecoverLevel=%d) Failed recover, Socket handle is Zero. %s",
                             GetRecoverLevel(), WhoAmI().c_str());
        ok = FALSE;
    }
    IncRecoverLevel();
    return ok;
}

void MbRemoteModbus::_DebugDumpEthernetHeader(const std::vector<BYTE>& buffer, WORD length, BOOL request,
                                              BOOL filtered) {
    if (!TraceWanted(filtered ? TRACE_MODBUS : 0)) return;
    auto post = [&](const std::string& text) {
        if (filtered)
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "%s", text.c_str());
        else
            tqlTraceDlg::PostMsg("%s", text.c_str());
    };
    const std::string header = "[ MbModbus::_DebugDumpEthernetHeader]Ethernet Header ";
    post("[TRANSAC_ID-MSB][TRANSAC_ID-LSB][MODBUS_ENCODING-MSB][MODBUS_ENCODING-LSB][QueryLength-MSB][QueryLength-LSB]");
    post(header + (request ? " Request:" : " Response:"));
    const std::string hex = GuardedParameters::HexBytes(buffer.data(), std::min<size_t>(length, buffer.size()));
    for (size_t at = 0; at < hex.size(); at += 24 * 3) post(header + " " + hex.substr(at, 24 * 3) + " ");
}

void MbRemoteModbus::Serialize(CArchive& ar) {
    MbModbus::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_reconnect) << m_host << m_port << m_timeout
           << static_cast<DWORD>(m_comExceptionEnabled) << m_commExceptionOffset;
    } else {
        DWORD reconnect = 0, rule = 0;
        ar >> reconnect >> m_host >> m_port >> m_timeout >> rule >> m_commExceptionOffset;
        m_reconnect = static_cast<BOOL>(reconnect);
        m_comExceptionEnabled = static_cast<BOOL>(rule);
        openConnection(TRUE, "", 0, 0);
    }
}
