// The one object through which the program talks to a device: it owns the
// Modbus master of the connection (serial RTU or Modbus TCP), opens it with
// the settings of the program INI file and carries the state that the drive
// link's operations share.
//
// Lifetime of the master: every exchange sequence holds a use of the master
// (LockModbus/UnlockModbus, or the ModbusUse guard). Disconnect waits until
// no other thread holds a use and keeps new uses out while it closes and
// deletes the master, so the master is never deleted under an exchange.
// Multi-message operations (registry messages, the identity read) also hold
// the transfer lock for their whole run, so two of them never interleave;
// they take their use of the master first and the transfer lock second.
#pragma once
#include "netbus/MbModbus.h"
#include "netbus/MbThinThread.h"
#include "platform/perthread.h"
#include "platform/wintypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DevInfo;
class CTransportLayerItem;
class CTransferProgress2;

class CTransportLayer : public MbThinThread {
public:
    // The device address used until a path names another.
    static constexpr const char* kDefaultIpAddress = "192.168.1.100";
    enum enumMode : int { MODE_UNKNOWN = 0, MODE_SERIAL = 1, MODE_TCP = 2 };
    enum enumStatus : int { STATUS_OK = 0, STATUS_NO_SERIAL_SETTINGS = 1, STATUS_FAILED = 4, STATUS_CONNECT_FAILED = -1 };
    enum { eNeverConnected = 0, eConnected = 1, eDisconnectPhase1 = 2, eDisconnected = 3 };

    // Holds one use of the master for its scope (exceptions included).
    class ModbusUse {
    public:
        explicit ModbusUse(CTransportLayer& t) : m_t(t) { m_t.LockModbus(); }
        ~ModbusUse() { m_t.UnlockModbus(); }
        ModbusUse(const ModbusUse&) = delete;
        ModbusUse& operator=(const ModbusUse&) = delete;

    private:
        CTransportLayer& m_t;
    };

    // What ended an exchange with the device that failed: the line (no
    // answer, the port or socket gone), the device's refusal (a Modbus
    // exception reply) or an answer that was not the one asked for (a wrong
    // size, id or function, a garbled frame). The detail names it for a
    // person, for example "exception 2, illegal data address".
    enum class StreamFault { None, Lost, Refused, WrongAnswer };
    struct StreamFailure {
        StreamFault fault = StreamFault::None;
        std::string detail;
    };

    // The failure an exchange's result code tells (0: none).
    static StreamFailure FailureOfCode(WORD code);
    // The name of a result code in the trace ("ERR_TIMEOUT").
    static const char* ResultCodeName(WORD code);

    CTransportLayer();
    ~CTransportLayer() override;

    virtual void SetDeviceId(UINT id);
    UINT GetDeviceId() const { return m_nDeviceId; }
    // Registry stream blocks the device answered, counted one by one as each
    // exchange ends, while a long message is still on the line.
    DWORD GetBlocksAnswered() const { return m_nBlocksAnswered.load(); }
    // The identity block read with function 4; the caller owns the record.
    virtual DevInfo* GetDeviceInfo(UINT id);

    void SetMode(enumMode mode, BOOL useCmp);
    enumMode GetMode() const { return m_eMode; }
    void SetIpAddress(const std::string& address) { m_strIpAddress = address; }
    std::string GetIpAddress() const { return m_strIpAddress; }
    void SetBaudRate(UINT baud) { m_nBaudRate = baud; }
    // The COM port the serial mode opens; -1 (at start): the INI file's
    // [Serial] Port, the user's communications setting.
    void SetSerialPort(int port) { m_nSerialPort = port; }
    void SetTimeout(DWORD ms);
    DWORD GetTimeout();

    // TRUE while the transport holds an open connection.
    BOOL IsConnected() const;
    // The COM port a serial connection holds open; 0 when it holds none.
    int GetConnectedComPort() const;
    BOOL LockModbus();
    BOOL UnlockModbus();
    BOOL IslockedModbus() const;
    // The master of the open connection; null when disconnected. Callers hold
    // a ModbusUse around their exchanges, so it stays while they use it.
    MbModbus* GetModbus() const;

    // The outcome of the calling thread's last exchange: the registry thread
    // and the stream thread share the transport, and each sees its own.
    std::string GetLastReportError() const { return m_strLastReportError; }
    // The result code of the calling thread's last identity read by Modbus
    // (GetDeviceInfo): 0 when it was read, 0xFFFF when no line was open.
    WORD LastIdentityResult() const { return static_cast<WORD>(m_nIdentityResult.Get()); }
    void ClearRetriesExecuted() { m_nRetriesExecuted = 0; }
    int GetRetriesExecuted_CTransportLayer() const { return m_nRetriesExecuted; }
    int GetDisconnectPhase() const { return m_eDisconnectPhase; }
    DWORD GetFlashEraseTimeout() const { return m_nFlashEraseTimeout; }

    enumStatus Connect(BOOL normalTimeouts, BOOL traceFailure);
    void Disconnect();
    void DisconnectPhase2();

    static std::string _DumpCByteArray(const std::vector<BYTE>& bytes);
    static std::string _DumpByte(const BYTE* bytes, BYTE length);
    static void _TqlTraceDumpCByteArray(const std::vector<BYTE>& bytes, size_t length);
    static void _TqlTraceDumpByte(const BYTE* bytes, UINT length);
    static void _DumpBlob(const std::string&, const BYTE*, UINT) {}

protected:
    void DoWork() override {}
    virtual enumStatus _PostConnect() { return STATUS_OK; }
    MbModbus* _GetTcpModbus() const { return GetModbus(); }
    // Puts a master in place (the previous one is deleted); for a connection
    // that is set up outside Connect, as tests do with scripted masters.
    void _SetModbus(std::unique_ptr<MbModbus> master);
    void _ReportError(const std::string& code, DWORD sleepMs, int& triesLeft);
    // The pause between two tries of an exchange.
    virtual void _RetryPause(DWORD ms);
    void _ResetLastError() { m_eLastError = 0; }

    // Holds the transfer lock for a multi-message operation; after
    // kTransferTraceMs of waiting it traces the caller's text once, and after
    // kTransferWaitMs it gives up with the disconnect exception. Taken only
    // while the thread holds a use of the master (ModbusUse): every thread
    // takes the two in that one order.
    static constexpr DWORD kTransferTraceMs = 5000;
    static constexpr DWORD kTransferWaitMs = 60000;
    class TransferBusy {
    public:
        TransferBusy(CTransportLayer& t, const char* waitTrace);
        ~TransferBusy();
        TransferBusy(const TransferBusy&) = delete;
        TransferBusy& operator=(const TransferBusy&) = delete;

    private:
        CTransportLayer& m_t;
    };

    CTransferProgress2* m_pProgressDlg = nullptr;
    // Per thread: see GetLastReportError.
    plat::PerThread<int> m_eLastError;
    UINT m_nDeviceId = 0;
    std::atomic<int> m_bTransferBusy{0};
    enumMode m_eMode = MODE_SERIAL;
    // Reply capacity of registry packets; every Modbus reply fits in 260
    // bytes, and masters refuse a capacity that leaves no room for their own
    // header in their 1024-byte buffers.
    int m_nRxBufferSize = 512;
    plat::PerThread<int> m_nRetriesExecuted;
    std::atomic<int> m_bModbusLocked{0};
    plat::PerThread<std::string> m_strLastReportError;
    std::atomic<int> m_bInDisconnect{0};
    std::atomic<int> m_eDisconnectPhase{eNeverConnected};
    UINT m_nCmpSlot = 0;
    BYTE m_nRxBlockId = 0;
    BYTE m_nBlockId = 0;
    // The registry stream's numbering was restarted on this connection and
    // no block has gone since: a further restart would tell the device
    // nothing. A connect or disconnect clears it.
    std::atomic<bool> m_bStreamFresh{false};
    // The last registry message on this connection had its whole reply, in
    // step, and no block has gone since. A connect or disconnect clears it.
    std::atomic<bool> m_bStreamInStep{false};
    // The restart of the numbering that a connect owes the device goes ahead
    // of the first block of the next registry message, in the same round
    // trip (a master that can send ahead only). A connect or disconnect
    // clears it; a restart sent meanwhile takes its place.
    std::atomic<bool> m_bRestartAhead{false};
    std::string m_strIpAddress = kDefaultIpAddress;
    // Written by the transfer worker while the caller's thread watches them.
    std::atomic<DWORD> m_nTransferTotal{0};
    std::atomic<DWORD> m_nTransferDone{0};
    std::atomic<DWORD> m_nBlocksAnswered{0};
    std::atomic<int> m_bTransferActive{0};
    uint32_t m_nBaudRate = 19200;
    int m_nSerialPort = -1;
    std::string m_strPcFile;
    std::string m_strDeviceFile;
    CTransportLayerItem* m_pCmpItem = nullptr;
    int m_bUseCmp = 1;
    DWORD m_nFlashEraseTimeout = 0;
    // The pause of a TCP master before it reconnects after a socket error.
    DWORD m_nRecoverPauseMs = 2000;
    // Set when the thread's last failed parameter read was refused by the
    // device (it answered, with a bad status or length) rather than lost.
    plat::PerThread<bool> m_bLastFailureWasRefusal;
    plat::PerThread<int> m_nIdentityResult;

private:
    struct UseState;
    std::unique_ptr<UseState> m_use;
    // Changed only by Connect and Disconnect, read under m_use's mutex.
    std::unique_ptr<MbModbus> m_modbus;
    // The transfer lock: held by one thread at a time, again by the same
    // thread for nested operations.
    struct TransferState;
    std::unique_ptr<TransferState> m_transfer;
    std::mutex m_createLock;
};
