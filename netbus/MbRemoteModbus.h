// Modbus TCP master: the MBAP header in front of each request, on a blocking
// socket with a reply time-out.
#pragma once
#include "netbus/MbBlockingSocket.h"
#include "netbus/MbModbus.h"
#include "platform/perthread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class MbRemoteModbus : public MbModbus {
    CALDX_DECLARE_DYNAMIC(MbRemoteModbus)

public:
    MbRemoteModbus();
    ~MbRemoteModbus() override;

    // Connects (again): a Recover ended by InterruptRecover or CloseConnection
    // may reconnect after this.
    BOOL openConnection(BOOL traceErrors = TRUE, const std::string& host = "", WORD port = 0, DWORD timeoutMs = 0);
    // Closes the connection and ends a Recover that waits to reconnect.
    BOOL CloseConnection(BOOL silent = FALSE);
    WORD TxRxMessage(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response, WORD responseLength,
                     WORD* actualLength) override;
    WORD TxRxMBAP(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response, WORD responseLength,
                  WORD* actualLength);
    // Both requests in one write, then their replies in order.
    bool SendsAhead() const override { return true; }
    WORD TxRxBehind(Ahead& ahead, std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                    WORD responseLength, WORD* actualLength) override;
    // Waits the recover pause, then reconnects under the master's lock (a
    // transaction of another thread on the old socket ends first); FALSE at
    // once when a stop or a close comes during the pause.
    BOOL Recover() override;
    void InterruptRecover() override;
    DWORD RecoverPause() const { return m_recoverPauseMs; }
    void RecoverPause(DWORD ms) { m_recoverPauseMs = ms; }
    BOOL IsActive() override;
    std::string ErrorMessage(WORD result) override;
    // The error of the calling thread's last exchange.
    std::string GetLastErrorMsg() override { return m_lastErrorText; }
    std::string WhoAmI() override;

    const std::string& Host() const { return m_host; }
    void Host(const std::string& host) { m_host = host; }
    WORD Port() const { return m_port; }
    void Port(WORD port) { m_port = port; }
    DWORD Timeout() const { return m_timeout; }
    void Timeout(DWORD ms) { m_timeout = ms; }
    BOOL ReconnectOnEveryMessage() const { return m_reconnect; }
    void ReconnectOnEveryMessage(BOOL on) { m_reconnect = on; }
    // The exception-offset rule (on by default): an exception code above the
    // offset gives code - offset, and a gateway's 0x0A (path unavailable) and
    // 0x0B (device did not answer) give 10 and 1, the results of the serial
    // line behind it. Off: every exception code n gives 0x8000 + n.
    BOOL ComExceptionEnabled() const { return m_comExceptionEnabled; }
    void ComExceptionEnabled(BOOL on) { m_comExceptionEnabled = on; }
    BYTE CommExceptionOffset() const { return m_commExceptionOffset; }
    void CommExceptionOffset(BYTE offset) { m_commExceptionOffset = offset; }
    BOOL IsConnected() const { return m_socket.Handle() != 0; }
    int GetLastError() const { return m_lastError; }
    // The transaction id of the last request sent.
    WORD LastTransactionId() const { return m_transactionId; }

    // Settings after those of MbModbus: reconnect flag, host, port,
    // time-out, exception-offset rule, offset. Loading reconnects.
    void Serialize(CArchive& ar) override;

protected:
    void _ResetLastError() { m_lastError = 0; m_lastErrorText = std::string(); }
    void _DebugDumpEthernetHeader(const std::vector<BYTE>& buffer, WORD length, BOOL request, BOOL filtered);

private:
    BOOL _Open(BOOL traceErrors, const std::string& host, WORD port, DWORD timeoutMs);
    BOOL _Close(BOOL silent);
    // The result of an exception reply with this code (see ComExceptionEnabled).
    WORD ExceptionResult(BYTE code) const;
    // A code the protocol defines, or one the exception-offset rule maps.
    bool IsKnownExceptionCode(BYTE code) const;
    // One exchange, with a request sent ahead of it in the same write when
    // ahead is given.
    WORD _TxRx(Ahead* ahead, std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
               WORD responseLength, WORD* actualLength);
    // Reads the reply with transaction id tid to the request at requestAt of
    // the request buffer, from the have bytes at the front of the reply
    // buffer and what the peer sends; leaves what came after it there.
    // whole: the reply was taken whole (the connection holds nothing of it).
    WORD _ReadReply(WORD tid, size_t requestAt, const std::vector<BYTE>& query, WORD queryLength,
                    std::vector<BYTE>& response, WORD* actualLength, std::chrono::steady_clock::time_point deadline,
                    size_t& have, bool& whole);

    // Per thread: the master is shared, the outcome of an exchange is not.
    plat::PerThread<int> m_lastError;
    plat::PerThread<std::string> m_lastErrorText;
    BOOL m_reconnect = FALSE;
    std::string m_host;
    WORD m_port = 502;
    DWORD m_timeout = 10000;
    BOOL m_comExceptionEnabled = TRUE;
    BYTE m_commExceptionOffset = 0x80;
    MbSockAddr m_peer;
    MbSockAddr m_local;
    MbBlockingSocket m_socket;
    std::vector<BYTE> m_reply;
    std::vector<BYTE> m_request;
    WORD m_transactionId = 0;
    // The last exchange failed and may have left bytes on the connection: the
    // next one drops what is waiting before it sends (under the lock).
    bool m_maybeStale = false;
    std::atomic<DWORD> m_recoverPauseMs{2000};
    std::mutex m_recoverMutex;
    std::condition_variable m_recoverWake;
    bool m_recoverStopped = false;  // under m_recoverMutex
};
