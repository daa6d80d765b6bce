// Modbus TCP gateway: listens on a TCP port, serves each client connection
// on a thread of its own and hands every request to one local Modbus master,
// sending the reply back with the Modbus TCP header. Behind a serial master
// only the unit asked may answer (another unit's reply counts as none), and
// a request to unit 0 goes out as a broadcast that gets no reply.
#pragma once
#include "netbus/MbBlockingSocket.h"
#include "netbus/MbModbus.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// One connected client; the record does not own the socket or the address.
class MbRemoteClient {
public:
    MbBlockingSocket* m_pSocket = nullptr;
    MbSockAddr* m_pAddress = nullptr;
    BOOL IsEmpty() const { return m_pSocket == nullptr && m_pAddress == nullptr; }
    void ResetTxRxCount() { m_tx = m_rx = 0; }
    void AddTxBytes(DWORD n) { m_tx += n; }
    void AddRxBytes(DWORD n) { m_rx += n; }
    DWORD TxBytes() const { return m_tx; }
    DWORD RxBytes() const { return m_rx; }

private:
    DWORD m_tx = 0;
    DWORD m_rx = 0;
};

class MbClientArray {
public:
    static constexpr int kRecords = 50;
    static constexpr int kServed = 49;  // records 0..48 are handed out

    MbClientArray() : m_records(kRecords) {}
    BOOL Lock();
    BOOL Unlock();
    int AddClient(MbBlockingSocket* socket, MbSockAddr* address);
    void RemoveClient(int index);
    // Shuts the client's connection down; its own thread closes the socket.
    void CloseClient(int index);
    void CloseAllClients();
    int Count();
    MbRemoteClient GetClient(int index);
    void AddTxBytes(int index, DWORD n);
    void AddRxBytes(int index, DWORD n);
    void ResetTxRxCount(int index);

private:
    std::vector<MbRemoteClient> m_records;
    std::recursive_mutex m_lock;
};

class NetbusServer {
public:
    NetbusServer();
    ~NetbusServer();
    NetbusServer(const NetbusServer&) = delete;
    NetbusServer& operator=(const NetbusServer&) = delete;

    // Listens on address:port (dotted text or a host name) and serves the
    // requests with the master, which is not owned.
    BOOL StartServer(const std::string& address, USHORT port, MbModbus* master);
    BOOL StopServer();
    static BOOL StartWinsock() { return TRUE; }
    static BOOL StopWinsock() { return TRUE; }
    // COM port of a serial master; 0 for any other master or none.
    BYTE ComPort();

    // How a request the master could not serve is answered: on (the
    // default), with the gateway exception codes a standard client knows,
    // 0x0B when the device did not answer soundly and 0x0A when the path to
    // it is down; off, with 4 (slave device failure). A device's own
    // exception always goes back as it came.
    void ComExceptionEnabled(BOOL on) { m_exceptionCodes = on; }
    BOOL ComExceptionEnabled() const { return m_exceptionCodes; }
    // Stored only: failures are no longer reported as offset + result code.
    void CommExceptionOffset(BYTE offset) { m_exceptionOffset = offset; }
    BYTE CommExceptionOffset() const { return m_exceptionOffset; }
    void BouncePort(USHORT port) { m_bouncePort = port; }
    USHORT BouncePort() const { return m_bouncePort; }
    void BounceAddr(const std::string& addr) { m_bounceAddr = addr; }
    const std::string& BounceAddr() const { return m_bounceAddr; }
    void TxBufferSize(DWORD size) { m_txSize = size; }
    DWORD TxBufferSize() const { return m_txSize; }
    void RxBufferSize(DWORD size) { m_rxSize = size; }
    DWORD RxBufferSize() const { return m_rxSize; }
    // The time a request has to arrive whole from its first byte (and a
    // reply to go out).
    void TimeOut(DWORD ms) { m_timeout = ms; }
    DWORD TimeOut() const { return m_timeout; }
    // A client that sends nothing for this long is dropped, so idle
    // connections cannot hold every client slot.
    void IdleTimeOut(DWORD ms) { m_idleTimeout = ms; }
    DWORD IdleTimeOut() const { return m_idleTimeout; }
    BOOL ServerActive() const { return m_active.load(); }
    BOOL SeverStarted() const { return m_active.load(); }
    void ServerAddr(const std::string& addr) { m_address = addr; }
    const std::string& ServerAddr() const { return m_address; }
    const std::string& ServerIP() const { return m_address; }
    USHORT ServerPort() const { return m_port; }
    // The port actually listened on (the one the system chose for port 0).
    USHORT ListeningPort();
    long IncrementThreadCount() { return ++m_threadCount; }
    long DecrementThreadCount() { return --m_threadCount; }
    long ThreadCount() const { return m_threadCount.load(); }
    MbClientArray& Clients() { return m_clients; }

    // Longest Modbus TCP body: unit identifier and a 253-byte PDU.
    static constexpr DWORD kMaxFrameLength = 254;

protected:
    void CreateThread();
    static UINT ServerThreadProc(NetbusServer* server);

private:
    void _Serve(MbBlockingSocket& client, int record);
    // The exception code that reports a failure result of the master.
    BYTE FailureCode(WORD result) const;
    // After an accept that failed for a passing reason: a short wait that a
    // stop ends at once.
    void WaitBeforeAccepting();
    static constexpr BYTE kSlaveDeviceFailure = 4;
    static constexpr int kAcceptRetryMs = 100;

    MbClientArray m_clients;
    BOOL m_exceptionCodes = TRUE;
    BYTE m_exceptionOffset = 128;
    USHORT m_bouncePort = 80;
    std::string m_bounceAddr = "www.example.com";
    DWORD m_txSize = 512;
    DWORD m_rxSize = 512;
    DWORD m_timeout = 5000;
    DWORD m_idleTimeout = 60000;
    std::atomic<BOOL> m_active{FALSE};
    std::atomic<bool> m_stopping{false};
    std::mutex m_stopLock;
    std::condition_variable m_stopWake;
    USHORT m_port = 502;
    std::string m_address = "127.0.0.1";
    MbModbus* m_pMaster = nullptr;
    BOOL m_winsock;
    MbBlockingSocket m_listen;
    std::atomic<long> m_threadCount{0};
};
