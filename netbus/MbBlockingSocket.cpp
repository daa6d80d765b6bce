/*
 * Gives Linux sockets the calls and error numbers of Winsock. A failing system call has its errno
 * translated into a per-thread last error, which the exception constructor picks up, so the error
 * must be set before the throw. A socket goes through Create, then Bind, Listen and Accept or one
 * of the connects, then transfers, then Close or Cleanup; handle 0 means none. The HTTP class adds
 * a read buffer: header lines are cut from it, and what a receive brought beyond them stays there
 * for ReadHttpResponse.
 */
#include "netbus/MbBlockingSocket.h"

#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

CALDX_IMPLEMENT_DYNAMIC(MbBlockingSocket, CObject)

namespace {

// One value per thread, as in Winsock, so a failure on one thread does not overwrite the code
// another is about to read.
thread_local int t_lastError = 0;

int FromErrno(int e) {
    switch (e) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOTCONN: return WSAENOTCONN;
    case EPIPE:
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    // Winsock took over the classic low error numbers with 10000 added: EACCES, 13, becomes 10013,
    // WSAEACCES. Higher Linux codes need the explicit cases above.
    default: return 10000 + e;
    }
}

void SetFromErrno() { t_lastError = FromErrno(errno); }

// Waits until the socket is readable (events POLLIN) or writable (POLLOUT);
// ms < 0 waits without limit. 1 ready, 0 timed out, -1 error.
int WaitFor(SOCKET s, short events, int ms) {
    if (s <= 0) {  // no socket: never wait on descriptor 0 or an invalid one
        t_lastError = WSAENOTSOCK;
        return -1;
    }
    pollfd p{s, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            SetFromErrno();
            return -1;
        }
        if (r == 0) {
            t_lastError = WSAETIMEDOUT;
            return 0;
        }
        if (p.revents & POLLNVAL) {
            t_lastError = WSAENOTSOCK;
            return -1;
        }
        return 1;  // readable, writable, or an error/hang-up that the next call reports
    }
}

// poll takes an int and waits for ever on a negative one. A DWORD of 0xFFFFFFFF is therefore cut
// to 0x7FFFFFFF, about 24.8 days, rather than turning into -1.
int ClampMs(long long ms) { return static_cast<int>(std::min<long long>(ms, 0x7FFFFFFF)); }

}  // namespace

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int code) { t_lastError = code; }

// --------------------------------------------------------------- MbSockAddr

MbSockAddr::MbSockAddr() {
    memset(static_cast<sockaddr_in*>(this), 0, sizeof(sockaddr_in));
    sin_family = AF_INET;
}

MbSockAddr::MbSockAddr(ULONG address, USHORT port) : MbSockAddr() {
    sin_port = htons(port);
    // Address and port arrive in host order and are stored in network order: 0x7F000001 means
    // 127.0.0.1.
    sin_addr.s_addr = htonl(address);
}

MbSockAddr::MbSockAddr(const char* dotted, USHORT port) : MbSockAddr() {
    sin_port = htons(port);
    in_addr a{};
    sin_addr.s_addr = (dotted && inet_aton(dotted, &a) && strchr(dotted, '.')) ? a.s_addr : INADDR_NONE;
}

MbSockAddr::MbSockAddr(const sockaddr& sa) { *this = sa; }
MbSockAddr::MbSockAddr(const sockaddr_in& sin) { *this = sin; }

MbSockAddr& MbSockAddr::operator=(const sockaddr& sa) {
    memcpy(static_cast<sockaddr_in*>(this), &sa, sizeof(sockaddr_in));
    return *this;
}

MbSockAddr& MbSockAddr::operator=(const sockaddr_in& sin) {
    memcpy(static_cast<sockaddr_in*>(this), &sin, sizeof(sockaddr_in));
    return *this;
}

MbSockAddr::operator sockaddr() const {
    sockaddr sa;
    memcpy(&sa, static_cast<const sockaddr_in*>(this), sizeof sa);
    return sa;
}

std::string MbSockAddr::DottedDecimal() const {
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sin_addr, buf, sizeof buf);
    return buf;
}

USHORT MbSockAddr::Port() const { return ntohs(sin_port); }
ULONG MbSockAddr::IPAddr() const { return ntohl(sin_addr.s_addr); }

// ---------------------------------------------------- MbBlockingSocketException

MbBlockingSocketException::MbBlockingSocketException(const char* message)
    : m_errorNumber(WSAGetLastError()), m_message(message ? message : "") {}

MbBlockingSocketException::MbBlockingSocketException(const char* message, int errorNumber)
    : m_errorNumber(errorNumber), m_message(message ? message : "") {}

// The text reads like "Connect error #10061" and is cut to fit: a size of 8 leaves "Connect" and
// the terminator. The result is TRUE even when there is no buffer to fill.
BOOL MbBlockingSocketException::GetErrorMessage(char* buffer, UINT size, UINT*) const {
    if (!buffer || size == 0) return TRUE;
    std::string text = m_message + " error";
    if (m_errorNumber != 0) text += " #" + std::to_string(m_errorNumber);
    size_t n = std::min<size_t>(text.size(), size - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return TRUE;
}

// --------------------------------------------------------- MbBlockingSocket

void MbBlockingSocket::Create(int type) {
    // A socket already held is overwritten, not closed, so Create belongs after Close or Cleanup.
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd >= 0 && fd < 3) {
        // Handle 0 means "no socket"; keep the socket clear of the low numbers.
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        fd = moved;
    }
    if (fd < 0) {
        SetFromErrno();
        m_hSocket = INVALID_SOCKET;
        throw MbBlockingSocketException("Create");
    }
    m_hSocket = fd;
    // The cached SO_RCVTIMEO value belongs to an earlier handle; -1 makes ReceiveWaitingMs set the
    // option anew.
    m_receiveTimeoutMs = -1;
    tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[MbBlockingSocket::Create] Create Socket %d", m_hSocket.load());
}

void MbBlockingSocket::Bind(const sockaddr* address) {
    if (::bind(m_hSocket, address, sizeof(sockaddr_in)) != 0) {
        SetFromErrno();
        throw MbBlockingSocketException("Bind");
    }
}

void MbBlockingSocket::Listen(int backlog) {
    if (::listen(m_hSocket, backlog) != 0) {
        SetFromErrno();
        throw MbBlockingSocketException("Listen");
    }
}

BOOL MbBlockingSocket::Accept(MbBlockingSocket& client, sockaddr* peer) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    int fd;
    // ECONNABORTED means that a client gave up while queued, so the next one is taken. A signal
    // returns FALSE and lets the caller decide whether to go on; other errors throw, including the
    // one that follows when another thread shuts the listener down.
    do {
        fd = ::accept4(m_hSocket, reinterpret_cast<sockaddr*>(&sin), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == ECONNABORTED);
    if (fd < 0) {
        SetFromErrno();
        if (t_lastError == WSAEINTR) return FALSE;
        throw MbBlockingSocketException("Accept");
    }
    client.m_hSocket = fd;
    client.m_receiveTimeoutMs = -1;
    if (peer) memcpy(peer, &sin, sizeof(sockaddr_in));
    return TRUE;
}

void MbBlockingSocket::Connect(const sockaddr* address) {
    int r;
    do {
        r = ::connect(m_hSocket, address, sizeof(sockaddr_in));
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        SetFromErrno();
        throw MbBlockingSocketException("Connect");
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[MbBlockingSocket::Connect] Connected Socket %d", m_hSocket.load());
}

// Limits the connect by making the socket non-blocking for the attempt and restoring its flags
// afterwards, on success and failure alike. A limit of 0 means the plain connect with the system's
// own time-out.
void MbBlockingSocket::ConnectMs(const sockaddr* address, DWORD ms) {
    if (ms == 0) {
        Connect(address);
        return;
    }
    const SOCKET s = m_hSocket;
    const int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) {
        SetFromErrno();
        throw MbBlockingSocketException("Connect");
    }
    int r = ::connect(s, address, sizeof(sockaddr_in));
    int error = r == 0 ? 0 : errno;
    if (error == EINPROGRESS || error == EINTR) {
        // Completes (or fails) when the socket becomes writable.
        const int ready = WaitFor(s, POLLOUT, ClampMs(ms));
        if (ready == 1) {
            // Writable only says that the attempt has ended. SO_ERROR tells how, and replaces the
            // EINPROGRESS held in error with 0 or the failure code.
            socklen_t len = sizeof error;
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        } else {
            error = ready == 0 ? ETIMEDOUT : errno;
        }
    }
    ::fcntl(s, F_SETFL, flags);
    if (error != 0) {
        // SetFromErrno reads errno, but the failure may have come through SO_ERROR, and the fcntl
        // above may have changed errno.
        errno = error;
        SetFromErrno();
        throw MbBlockingSocketException("Connect");
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[MbBlockingSocket::Connect] Connected Socket %d", s);
}

// Does nothing when no socket is held. The handle is set to 0 on the failure path too, before the
// throw, so that a later call does not close a number that may by then belong to something else.
void MbBlockingSocket::Close(int) {
    if (m_hSocket == 0) return;
    const SOCKET s = m_hSocket;
    // Shutting down first wakes a thread blocked in Accept or Receive.
    ::shutdown(s, SHUT_RDWR);
    if (::close(s) != 0) {
        SetFromErrno();
        m_hSocket = 0;
        throw MbBlockingSocketException("Close");
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[MbBlockingSocket::Close] Closed Socket %d", s);
    m_hSocket = 0;
}

void MbBlockingSocket::Cleanup() {
    // The exchange hands the handle to one caller alone, so two threads in Cleanup close it once.
    // Unlike Close this does not throw, and a negative handle from a failed Create is merely
    // cleared.
    const SOCKET s = m_hSocket.exchange(0);
    if (s == 0) return;
    tqlTraceDlg::PostMsgWithFilter(TRACE_CONNECTIONS, "[MbBlockingSocket::Cleanup] Close the socket Socket %d", s);
    if (s > 0) {
        ::shutdown(s, SHUT_RDWR);
        ::close(s);
    }
}

int MbBlockingSocket::Send(const char* data, int length, int seconds) {
    return SendMs(data, length, seconds > 0 ? static_cast<DWORD>(seconds) * 1000u : 0u);
}

// Waits for room, then sends once; the count returned can be below length. WriteMs is the one that
// sends everything.
int MbBlockingSocket::SendMs(const char* data, int length, DWORD ms) {
    if (WaitFor(m_hSocket, POLLOUT, ClampMs(ms)) != 1) throw MbBlockingSocketException("Socket not available, Send timeout");
    ssize_t n;
    do {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, reported as WSAESHUTDOWN;
        // without it SIGPIPE would by default end the process.
        n = ::send(m_hSocket, data, static_cast<size_t>(std::max(0, length)), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        SetFromErrno();
        std::string msg = "Send() SOCKET_ERROR - " + WSAGetLastErrorText(t_lastError);
        throw MbBlockingSocketException(msg.c_str());
    }
    return static_cast<int>(n);
}

int MbBlockingSocket::Write(const char* data, int length, int seconds) {
    return WriteMs(data, length, seconds > 0 ? static_cast<DWORD>(seconds) * 1000u : 0u);
}

// Repeats until the system has taken all bytes. The limit applies to each wait, not to the whole
// call. An exception can come after part of the data has gone out, and the caller is not told how
// much.
int MbBlockingSocket::WriteMs(const char* data, int length, DWORD ms) {
    // The send is tried first: the wait costs a system call only when the
    // socket's send buffer is full.
    const SOCKET s = m_hSocket;
    int sent = 0;
    do {
        ssize_t n;
        do {
            n = ::send(s, data + sent, static_cast<size_t>(std::max(0, length - sent)), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            SetFromErrno();
            std::string msg = "Send() SOCKET_ERROR - " + WSAGetLastErrorText(t_lastError);
            throw MbBlockingSocketException(msg.c_str());
        }
        if (n > 0) sent += static_cast<int>(n);
        // After a partial send the loop tries again before waiting: of 10000 bytes with 6000
        // taken, the next send offers 4000 from offset 6000, and a wait follows just if that one
        // finds no room.
        if (sent < length && n <= 0 && WaitFor(s, POLLOUT, ClampMs(ms)) != 1)
            throw MbBlockingSocketException("Socket not available, Send timeout");
    } while (sent < length);
    return sent;
}

namespace {
// Takes what has arrived; when nothing has, waits up to ms (-1: for ever)
// for data and takes it then. Data already waiting cost one system call.
int WaitAndReceive(SOCKET s, char* buffer, int length, int ms, const char* timeoutText) {
    if (s <= 0) {
        t_lastError = WSAENOTSOCK;
        throw MbBlockingSocketException(timeoutText);
    }
    const size_t want = static_cast<size_t>(std::max(0, length));
    ssize_t n;
    do {
        // MSG_DONTWAIT keeps this call from blocking whatever the socket's own mode, so the
        // waiting happens in WaitFor.
        n = ::recv(s, buffer, want, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // Readable but nothing to take (a spurious wake) waits again.
    while (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (WaitFor(s, POLLIN, ms) != 1) throw MbBlockingSocketException(timeoutText);
        do {
            n = ::recv(s, buffer, want, MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
    }
    if (n < 0) {
        SetFromErrno();
        std::string msg = "recv() SOCKET_ERROR - " + MbBlockingSocket::WSAGetLastErrorText(t_lastError);
        throw MbBlockingSocketException(msg.c_str());
    }
    // 0 means that the peer closed its side, or that length was 0; no exception is thrown for it.
    return static_cast<int>(n);
}
}  // namespace

// Below 1 second there is no time limit, in contrast to ReceiveMs, where 0 throws at once if
// nothing has arrived.
int MbBlockingSocket::Receive(char* buffer, int length, int seconds) {
    if (seconds >= 1) return ReceiveMs(buffer, length, static_cast<DWORD>(seconds) * 1000u);
    return WaitAndReceive(m_hSocket, buffer, length, -1, "socket error");
}

int MbBlockingSocket::ReceiveMs(char* buffer, int length, DWORD ms) {
    return WaitAndReceive(m_hSocket, buffer, length, ClampMs(ms), "Socket not available, Received timeout");
}

// Lets the kernel time the receive through SO_RCVTIMEO, so waiting and taking the data cost one
// call while the limit stays the same. 0 goes to ReceiveMs because a zero SO_RCVTIMEO means no
// limit; a failing setsockopt falls back the same way.
int MbBlockingSocket::ReceiveWaitingMs(char* buffer, int length, DWORD ms) {
    const SOCKET s = m_hSocket;
    if (ms == 0 || s <= 0) return ReceiveMs(buffer, length, ms);
    if (m_receiveTimeoutMs != static_cast<long long>(ms)) {
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(ms / 1000);
        tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
        if (::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return ReceiveMs(buffer, length, ms);
        m_receiveTimeoutMs = ms;
    }
    ssize_t n;
    do {
        n = ::recv(s, buffer, static_cast<size_t>(std::max(0, length)), 0);
    } while (n < 0 && errno == EINTR);
    // On a blocking socket EAGAIN is how the kernel reports that SO_RCVTIMEO ran out.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        t_lastError = WSAETIMEDOUT;
        throw MbBlockingSocketException("Socket not available, Received timeout");
    }
    if (n < 0) {
        SetFromErrno();
        std::string msg = "recv() SOCKET_ERROR - " + WSAGetLastErrorText(t_lastError);
        throw MbBlockingSocketException(msg.c_str());
    }
    return static_cast<int>(n);
}

// Takes one datagram; what does not fit into length is lost, not kept for the next call. Seconds
// of 0 or less only look, without waiting.
int MbBlockingSocket::ReceiveDatagram(char* buffer, int length, sockaddr* from, int seconds) {
    if (WaitFor(m_hSocket, POLLIN, seconds > 0 ? seconds * 1000 : 0) != 1)
        throw MbBlockingSocketException("Received timeout");
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    ssize_t n = ::recvfrom(m_hSocket, buffer, static_cast<size_t>(std::max(0, length)), 0,
                           reinterpret_cast<sockaddr*>(&sin), &len);
    if (n < 0) {
        SetFromErrno();
        throw MbBlockingSocketException("ReceiveDatagram");
    }
    if (from) memcpy(from, &sin, sizeof(sockaddr_in));
    return static_cast<int>(n);
}

int MbBlockingSocket::SendDatagram(const char* data, int length, const sockaddr* to, int seconds) {
    if (WaitFor(m_hSocket, POLLOUT, seconds > 0 ? seconds * 1000 : 0) != 1)
        throw MbBlockingSocketException("Send timeout");
    ssize_t n = ::sendto(m_hSocket, data, static_cast<size_t>(std::max(0, length)), MSG_NOSIGNAL, to,
                         sizeof(sockaddr_in));
    if (n < 0) {
        SetFromErrno();
        throw MbBlockingSocketException("SendDatagram");
    }
    return static_cast<int>(n);
}

void MbBlockingSocket::GetPeerAddr(sockaddr* address) {
    socklen_t len = sizeof(sockaddr_in);
    if (::getpeername(m_hSocket, address, &len) != 0) {
        SetFromErrno();
        throw MbBlockingSocketException("GetPeerName");
    }
}

void MbBlockingSocket::GetSockAddr(sockaddr* address) {
    socklen_t len = sizeof(sockaddr_in);
    if (::getsockname(m_hSocket, address, &len) != 0) {
        SetFromErrno();
        throw MbBlockingSocketException("GetSockName");
    }
}

BOOL MbBlockingSocket::IsDataWaiting() {
    if (m_hSocket == INVALID_SOCKET || m_hSocket == 0) return FALSE;
    pollfd p{m_hSocket, POLLIN, 0};
    int r = ::poll(&p, 1, 0);
    if (r < 0 || (p.revents & POLLNVAL)) {
        if (r < 0) SetFromErrno(); else t_lastError = WSAENOTSOCK;
        throw MbBlockingSocketException("IsDataWaiting");
    }
    // Also TRUE when the peer has closed or an error is pending; the next receive then returns 0
    // or throws.
    return r > 0 ? TRUE : FALSE;
}

BOOL MbBlockingSocket::CheckSocket(int seconds) {
    if (m_hSocket == 0) return FALSE;
    pollfd p{m_hSocket, POLLOUT, 0};
    int r = ::poll(&p, 1, seconds > 0 ? seconds * 1000 : 0);
    return r == 0 ? FALSE : TRUE;
}

MbSockAddr MbBlockingSocket::GetHostByName(const char* name, USHORT port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing an address once per type. The first
    // address is used.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (!name || getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) {
        if (res) freeaddrinfo(res);
        // getaddrinfo has its own error codes and need not set errno, so its failures are reported
        // as host not found.
        t_lastError = WSAHOST_NOT_FOUND;
        throw MbBlockingSocketException("GetHostByName");
    }
    MbSockAddr out(*reinterpret_cast<sockaddr_in*>(res->ai_addr));
    freeaddrinfo(res);
    out.sin_port = htons(port);
    return out;
}

std::string MbBlockingSocket::GetHostByAddr(const sockaddr* address) {
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name fail; otherwise the digits would come back as
    // the name.
    if (!address || getnameinfo(address, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0) {
        t_lastError = WSAHOST_NOT_FOUND;
        throw MbBlockingSocketException("GetHostByAddr");
    }
    return host;
}

std::string MbBlockingSocket::GetHostName() {
    char buf[256] = {};
    // The fallback is a numeric address, which GetHostByName accepts, so GetHostIP still gets an
    // answer. The limit of 255 keeps the last byte as terminator.
    if (gethostname(buf, 255) != 0) return "127.0.0.1";
    return buf;
}

std::string MbBlockingSocket::GetHostIP() { return GetHostByName(GetHostName().c_str(), 0).DottedDecimal(); }

std::string MbBlockingSocket::WSAGetLastErrorText(int code) {
    switch (code) {
    case 10004: return "WSAEINTR";
    case 10014: return "WSAEFAULT";
    case 10022: return "WSAEINVAL";
    case 10035: return "WSAEWOULDBLOCK";
    case 10036: return "WSAEINPROGRESS";
    case 10038: return "WSAENOTSOCK";
    case 10040: return "WSAEMSGSIZE";
    case 10045: return "WSAEOPNOTSUPP";
    case 10050: return "WSAENETDOWN";
    case 10052: return "WSAENETRESET";
    case 10053: return "WSAECONNABORTED";
    case 10054: return "WSAECONNRESET";
    case 10057: return "WSAENOTCONN";
    case 10058: return "WSAESHUTDOWN";
    case 10060: return "WSAETIMEDOUT";
    case 10093: return "WSANOTINITIALISED";
    default: return "UNKNOWN SOCKET ERROR";
    }
}

// ----------------------------------------------------- MbHttpBlockingSocket

MbHttpBlockingSocket::MbHttpBlockingSocket() : m_pReadBuf(new char[nSizeRecv]) {}

MbHttpBlockingSocket::~MbHttpBlockingSocket() { delete[] m_pReadBuf; }

// Returns one line with its line feed, from the buffer if it is there already. With "A: 1\r\nBody"
// buffered, 6 bytes are copied and the 4 of "Body" move to the front. With size 4 the caller gets
// "A: " and the rest of the line is dropped.
int MbHttpBlockingSocket::ReadHttpHeaderLine(char* line, int size, int seconds) {
    char* lf = static_cast<char*>(memchr(m_pReadBuf, '\n', static_cast<size_t>(m_nReadBuf)));
    while (!lf) {
        if (m_nReadBuf >= nSizeRecv) throw MbBlockingSocketException("ReadHeaderLine");
        int n = Receive(m_pReadBuf + m_nReadBuf, nSizeRecv - m_nReadBuf, seconds);
        if (n < 1) throw MbBlockingSocketException("ReadHeaderLine");
        // Only the new bytes are searched, so this must come before m_nReadBuf grows.
        lf = static_cast<char*>(memchr(m_pReadBuf + m_nReadBuf, '\n', static_cast<size_t>(n)));
        m_nReadBuf += n;
    }
    const int lineLen = static_cast<int>(lf - m_pReadBuf) + 1;
    const int copy = size > 0 ? std::min(lineLen, size - 1) : 0;
    if (size > 0) {
        memcpy(line, m_pReadBuf, static_cast<size_t>(copy));
        line[copy] = '\0';
    }
    memmove(m_pReadBuf, m_pReadBuf + lineLen, static_cast<size_t>(m_nReadBuf - lineLen));
    m_nReadBuf -= lineLen;
    return copy;
}

// Hands out the bytes left over by the header reads first, then receives until size is reached or
// the peer closes. With 4 bytes left over and size 10, at most 6 more are asked for. No length
// header is looked at, so a shorter body on an open connection keeps Receive waiting, and its
// time-out throws.
int MbHttpBlockingSocket::ReadHttpResponse(char* buffer, int size, int seconds) {
    int have = std::min(m_nReadBuf, size);
    if (have > 0) memcpy(buffer, m_pReadBuf, static_cast<size_t>(have));
    if (have < m_nReadBuf) memmove(m_pReadBuf, m_pReadBuf + have, static_cast<size_t>(m_nReadBuf - have));
    m_nReadBuf -= have;
    while (have < size) {
        int n = Receive(buffer + have, std::min(size - have, static_cast<int>(nSizeRecv)), seconds);
        if (n < 1) break;
        have += n;
    }
    return have;
}
