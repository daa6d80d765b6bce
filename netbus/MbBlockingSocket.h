// Blocking IPv4 TCP/UDP sockets with time-outs, and the exception that every
// failing operation throws (by value).
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

#include <atomic>
#include <exception>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;

// Socket error numbers in the numbering the callers compare against.
constexpr int WSAEINTR = 10004;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;

// The last socket error of the calling thread in that numbering.
int WSAGetLastError();
void WSASetLastError(int code);

// An IPv4 socket address (16 bytes, port and address in network order).
class MbSockAddr : public sockaddr_in {
public:
    MbSockAddr();
    MbSockAddr(ULONG address, USHORT port);      // both in host order
    MbSockAddr(const char* dotted, USHORT port);  // all-ones address when it does not parse
    MbSockAddr(const sockaddr& sa);
    MbSockAddr(const sockaddr_in& sin);
    MbSockAddr& operator=(const sockaddr& sa);
    MbSockAddr& operator=(const sockaddr_in& sin);
    operator sockaddr() const;
    operator sockaddr*() { return reinterpret_cast<sockaddr*>(static_cast<sockaddr_in*>(this)); }
    operator const sockaddr*() const { return reinterpret_cast<const sockaddr*>(static_cast<const sockaddr_in*>(this)); }
    std::string DottedDecimal() const;
    USHORT Port() const;
    ULONG IPAddr() const;
};

class MbBlockingSocketException : public std::exception {
public:
    // The error number is the calling thread's last socket error.
    explicit MbBlockingSocketException(const char* message);
    MbBlockingSocketException(const char* message, int errorNumber);
    int GetErrorNumber() const { return m_errorNumber; }
    std::string GetErrorMessage() const { return m_message; }
    // "%s error #%d", or "%s error" when the error number is 0.
    BOOL GetErrorMessage(char* buffer, UINT size, UINT* helpContext = nullptr) const;
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    int m_errorNumber;
    std::string m_message;
};

class MbBlockingSocket : public CObject {
    CALDX_DECLARE_DYNAMIC(MbBlockingSocket)

public:
    MbBlockingSocket() = default;
    ~MbBlockingSocket() override = default;  // does not close the socket
    // A copy names the same socket (closing either closes it).
    MbBlockingSocket(const MbBlockingSocket& other)
        : CObject(other), m_hSocket(other.m_hSocket.load()), m_receiveTimeoutMs(other.m_receiveTimeoutMs) {}
    MbBlockingSocket& operator=(const MbBlockingSocket& other) {
        m_hSocket = other.m_hSocket.load();
        m_receiveTimeoutMs = other.m_receiveTimeoutMs;
        return *this;
    }

    operator SOCKET() const { return m_hSocket; }
    SOCKET Handle() const { return m_hSocket; }
    BOOL IsClosed() const { return m_hSocket == 0; }

    void Create(int type = SOCK_STREAM);
    void Bind(const sockaddr* address);
    // backlog: connections the system completes before they are accepted.
    void Listen(int backlog = 5);
    BOOL Accept(MbBlockingSocket& client, sockaddr* peer);
    void Connect(const sockaddr* address);
    // Connects within ms (0: without limit); a peer that does not complete
    // the connection in time throws with WSAETIMEDOUT.
    void ConnectMs(const sockaddr* address, DWORD ms);
    void Close(int unused = 0);
    void Cleanup();
    // Time-outs in whole seconds: Send and Write with 0 do not wait; Receive
    // with 0 or less waits without limit.
    int Send(const char* data, int length, int seconds);
    int Write(const char* data, int length, int seconds);
    int Receive(char* buffer, int length, int seconds);
    // The same in milliseconds; 0 means no wait for all three.
    int SendMs(const char* data, int length, DWORD ms);
    int WriteMs(const char* data, int length, DWORD ms);
    int ReceiveMs(char* buffer, int length, DWORD ms);
    // The same, waiting in the receive itself under the socket's receive
    // time-out (set to ms only when it changes): a reply that is not there
    // yet costs one system call, not three. For one user of the socket at a
    // time; ms 0 takes only what is there.
    int ReceiveWaitingMs(char* buffer, int length, DWORD ms);
    int ReceiveDatagram(char* buffer, int length, sockaddr* from, int seconds);
    int SendDatagram(const char* data, int length, const sockaddr* to, int seconds);
    void GetPeerAddr(sockaddr* address);
    void GetSockAddr(sockaddr* address);
    BOOL IsDataWaiting();
    BOOL CheckSocket(int seconds);

    static MbSockAddr GetHostByName(const char* name, USHORT port = 0);
    static std::string GetHostByAddr(const sockaddr* address);
    static std::string GetHostName();
    static std::string GetHostIP();
    static std::string WSAGetLastErrorText(int code);

protected:
    // Read by other threads (IsConnected, closing to wake a blocked wait).
    std::atomic<SOCKET> m_hSocket{0};
    // The receive time-out set on the socket (-1: not known).
    long long m_receiveTimeoutMs = -1;
};

// A socket with a read buffer for line-oriented replies.
class MbHttpBlockingSocket : public MbBlockingSocket {
public:
    enum { nSizeRecv = 1000 };
    MbHttpBlockingSocket();
    ~MbHttpBlockingSocket() override;
    int ReadHttpHeaderLine(char* line, int size, int seconds);
    int ReadHttpResponse(char* buffer, int size, int seconds);

private:
    char* m_pReadBuf;
    int m_nReadBuf = 0;
};
