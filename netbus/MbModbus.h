// The abstract Modbus master: one operation per function code, typed forms
// with a word order, repetition of failed attempts, 16-bit result codes and
// an optional exception. Transports derive from it and implement TxRxMessage.
#pragma once
#include "netbus/MbPerformanceCounter.h"
#include "platform/archive.h"
#include "platform/perthread.h"
#include "platform/wintypes.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

// Result codes shared by the master and its transports.
enum : WORD {
    MB_RESULT_OK = 0,
    MB_RESULT_TIMEOUT = 1,
    MB_RESULT_INVALID_RESPONSE = 2,
    MB_RESULT_CRC = 3,
    MB_RESULT_WRITE = 8,
    MB_RESULT_READ = 9,
    MB_RESULT_PORT_NOT_OPENED = 10,
    MB_RESULT_LOCK = 11,
    MB_RESULT_BUFFER_OVERFLOW = 1000,
    MB_RESULT_SOCKET = 1001,
    MB_RESULT_WRITE_SOCKET = 1002,
    MB_RESULT_READ_SOCKET = 1003,
    MB_RESULT_NOT_CONNECTED = 1004,
    MB_RESULT_EXCEPTION_BASE = 0x8000,
};

// True for the exception codes the Modbus application protocol defines
// (1 to 6, 8, 10 and 11); an exception reply with any other code is a
// malformed reply, not a device's answer.
inline bool MbIsDefinedExceptionCode(BYTE code) {
    return (code >= 1 && code <= 6) || code == 8 || code == 10 || code == 11;
}

// Thrown by value when a failed operation is to raise an exception.
class MbModbusException : public std::exception {
public:
    MbModbusException(const std::string& message, int code) : m_errorCode(code), m_message(message) {}
    // "%s error #%d", or "%s error" for code 0; at most size - 1 characters
    // and a terminating zero; the help context is left alone.
    BOOL GetErrorMessage(char* buffer, UINT size, UINT* helpContext = nullptr) const;
    std::string GetErrorMessage() const;
    const char* what() const noexcept override { return m_message.c_str(); }
    int m_errorCode;
    std::string m_message;
};

class MbModbus : public CObject {
    CALDX_DECLARE_DYNAMIC(MbModbus)

public:
    static const BYTE READ_OUTPUT_STATUS;         // 1
    static const BYTE READ_INPUT_STATUS;          // 2
    static const BYTE READ_OUTPUT_REGISTERS;      // 3
    static const BYTE READ_INPUT_REGISTERS;       // 4
    static const BYTE FORCE_SINGLE_COIL;          // 5
    static const BYTE PRESET_SINGLE_REGISTER;     // 6
    static const BYTE LOOP_BACK_TEST;             // 8
    static const BYTE FORCE_MULTIPLE_COILS;       // 15
    static const BYTE PRESET_MULTIPLE_REGISTERS;  // 16

    // Protocol limits on quantities; larger requests are refused before
    // anything is sent, with result 0x8003 (illegal data value).
    static constexpr WORD MAX_READ_REGISTERS = 125;
    static constexpr WORD MAX_WRITE_REGISTERS = 123;
    static constexpr WORD MAX_READ_BITS = 2000;
    static constexpr WORD MAX_WRITE_BITS = 1968;
    // Test pattern of LoopbackTest.
    static constexpr WORD LOOPBACK_PATTERN = 0xA537;
    // Exception codes with which a gateway reports the line behind it: no
    // path to the device (its port is down), or no answer from the device.
    static constexpr BYTE GATEWAY_PATH_UNAVAILABLE = 0x0A;
    static constexpr BYTE GATEWAY_TARGET_NO_RESPONSE = 0x0B;

    MbModbus();
    ~MbModbus() override;
    MbModbus(const MbModbus&) = delete;
    MbModbus& operator=(const MbModbus&) = delete;

    // Transport contract: query = unit, function, data (no checksum, no
    // header); responseLength = expected reply length in the same form. On
    // success the reply (unit first) is at the start of response.
    virtual WORD TxRxMessage(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                             WORD responseLength, WORD* actualLength) = 0;
    // A request sent ahead of another by TxRxBehind: its query, and once the
    // exchange is over its reply (responseLength bytes at most) and result.
    struct Ahead {
        std::vector<BYTE> query;
        std::vector<BYTE> response;
        WORD responseLength = 0;
        WORD actualLength = 0;
        WORD result = 0;
    };
    // Whether TxRxBehind puts both requests on the line before the first
    // reply, so that the two take one round trip.
    virtual bool SendsAhead() const { return false; }
    // Sends ahead.query, then query, and takes both replies in the order of
    // the requests; the result is query's. The second request goes whatever
    // the first's reply. A master that SendsAhead writes both at once; when
    // then the first reply does not come whole (none came, the connection
    // was lost), the second is not waited for and its result is the first's.
    // Any other master makes the two exchanges one after the other.
    virtual WORD TxRxBehind(Ahead& ahead, std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                            WORD responseLength, WORD* actualLength);
    virtual std::string ErrorMessage(WORD result);
    // The text of a result code, as the base ErrorMessage gives it.
    static std::string ResultText(WORD result);
    virtual std::string GetLastErrorMsg() { return {}; }
    virtual std::string WhoAmI() { return {}; }
    virtual BOOL Recover() { return TRUE; }
    // Ends a Recover that waits to reconnect, and any that follows until the
    // master is connected again (a stop or a disconnect from another thread).
    virtual void InterruptRecover() {}
    virtual BOOL IsActive() = 0;

    // Holding registers (3) and input registers (4).
    WORD ReadOutputRegisters(WORD unit, WORD address, WORD quantity, std::vector<WORD>& values);
    WORD ReadInputRegisters(WORD unit, WORD address, WORD quantity, std::vector<WORD>& values);
    WORD ReadOutputRegisters(WORD unit, WORD address, WORD quantity, std::vector<short>& values);
    WORD ReadInputRegisters(WORD unit, WORD address, WORD quantity, std::vector<short>& values);
    WORD ReadOutputRegisters(WORD unit, WORD address, WORD quantity, std::vector<float>& values, WORD wordOrder);
    WORD ReadInputRegisters(WORD unit, WORD address, WORD quantity, std::vector<float>& values, WORD wordOrder);
    WORD ReadOutputRegisters(WORD unit, WORD address, WORD quantity, std::vector<double>& values, WORD wordOrder);
    WORD ReadInputRegisters(WORD unit, WORD address, WORD quantity, std::vector<double>& values, WORD wordOrder);
    // Coils (1) and discrete inputs (2): one byte per bit, 1 or 0.
    WORD ReadOutputStatus(WORD unit, WORD address, WORD quantity, std::vector<BYTE>& bits);
    WORD ReadInputStatus(WORD unit, WORD address, WORD quantity, std::vector<BYTE>& bits);
    // Writes (16, 6, 5, 15).
    WORD PresetMultipleRegisters(WORD unit, WORD address, WORD quantity, const std::vector<WORD>& values);
    WORD PresetMultipleRegisters(WORD unit, WORD address, WORD quantity, const std::vector<short>& values);
    WORD PresetMultipleRegisters(WORD unit, WORD address, WORD quantity, const std::vector<float>& values,
                                 WORD wordOrder);
    WORD PresetMultipleRegisters(WORD unit, WORD address, WORD quantity, const std::vector<double>& values,
                                 WORD wordOrder);
    WORD PresetSingleRegister(WORD unit, WORD address, WORD value);
    WORD PresetSingleRegister(WORD unit, WORD address, short value);
    WORD PresetSingleRegister(WORD unit, WORD address, float value, WORD wordOrder);
    WORD PresetSingleRegister(WORD unit, WORD address, double value, WORD wordOrder);
    // Any non-zero value switches the coil on.
    WORD ForceSingleCoil(WORD unit, WORD address, BOOL value);
    WORD ForceMultipleCoils(WORD unit, WORD address, WORD quantity, const std::vector<BYTE>& values);
    WORD LoopbackTest(WORD unit);

    float ResponseTime();
    WORD Retries() const { return m_retries; }
    void Retries(WORD count) { m_retries = count; }
    void SetEnableModbusException(BOOL enable) { m_exceptionEnabled = enable; }
    BOOL GetEnableModbusException() const { return m_exceptionEnabled; }
    void UseLocks(BOOL on) { m_useLocks = on; }
    void SetLockTimeout(DWORD ms) { m_lockTimeout = ms; }
    void SetScanning(BOOL scanning) { m_scanning = scanning; }
    BOOL IsScanning() const { return m_scanning; }
    int GetRetriesExecuted() const { return m_retriesExecuted; }
    void ClearRetriesExecuted() { m_retriesExecuted = 0; }
    // What was wrong with the calling thread's last reply that came whole
    // but did not answer its request (result 2), for a person: "Modbus Id:
    // 3 to a request for 1", "function: 4 to a request of function 3",
    // "size: 5 bytes where 8 were due"; empty when the last exchange had no
    // such reply.
    std::string LastWrongReply() const { return m_wrongReply.Get(); }
    void ClearRecoverLevel() { m_recoverLevel = 0; }
    int GetRecoverLevel() const { return m_recoverLevel; }
    // Re-entrant for the holding thread.
    BOOL Lock();
    BOOL Unlock();
    BOOL CountRetries(int attempt, WORD result);

    // Settings: retry count (WORD) then exception flag (DWORD), little-endian.
    void Serialize(CArchive& ar) override;

    // Word-order conversions of the typed forms (exposed for the transports'
    // callers that convert values themselves).
    static void Word2Float(const WORD* src, size_t srcCount, float* dst, size_t dstCount, WORD wordOrder);
    static void Float2Word(const float* src, size_t srcCount, WORD* dst, size_t dstCount, WORD wordOrder);
    static void Word2Dbl(const WORD* src, size_t srcCount, double* dst, size_t dstCount, WORD wordOrder);
    static void Dbl2Word(const double* src, size_t srcCount, WORD* dst, size_t dstCount, WORD wordOrder);

protected:
    // Whether a trace under the filter bit (0: unfiltered) would reach a
    // visible trace window; lets hot paths skip formatting dumps nobody sees.
    static bool TraceWanted(int filterBit);
    void ThrowModbusException(WORD result);
    static void DoEvents();
    void _DebugDumpModbusMessage(const std::vector<BYTE>& message, WORD length, BOOL request, BOOL filtered,
                                 int first = 0);
    void IncRecoverLevel() { ++m_recoverLevel; }

    MbPerformanceCounter m_responseTime;

private:
    WORD ReadBlock(const char* name, BYTE function, WORD unit, WORD address, WORD quantity, WORD limit, size_t have,
                   WORD byteCount, std::vector<BYTE>& reply);
    WORD ReadRegisters(const char* name, BYTE function, WORD unit, WORD address, WORD quantity,
                       std::vector<WORD>& values);
    WORD ReadBits(const char* name, BYTE function, WORD unit, WORD address, WORD quantity,
                  std::vector<BYTE>& bits);
    // Sends the request with repetition; check decides whether a reply is sound.
    template <class Check>
    WORD Exchange(std::vector<BYTE>& request, std::vector<BYTE>& reply, WORD replyLength, Check check);
    static WORD CmodBool(BOOL value) { return value ? 0xFF00 : 0x0000; }
    static bool Unanswered(const std::vector<BYTE>& request, WORD actual);

    std::recursive_mutex m_lock;
    BOOL m_useLocks = TRUE;
    BOOL m_scanning = FALSE;
    int m_retriesExecuted = 0;
    std::atomic<int> m_recoverLevel{0};
    WORD m_retries = 1;
    DWORD m_lockTimeout = 1000;
    BOOL m_exceptionEnabled = FALSE;
    plat::PerThread<std::string> m_wrongReply;
};
