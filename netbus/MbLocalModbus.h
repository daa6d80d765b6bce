// Modbus master on a local serial port, RTU (binary, CRC-16) or ASCII
// (hexadecimal characters, LRC) framing.
#pragma once
#include "netbus/MbModbus.h"
#include "platform/perthread.h"
#include "platform/serialport.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class MbLocalModbus : public MbModbus {
    CALDX_DECLARE_DYNAMIC(MbLocalModbus)

public:
    MbLocalModbus();
    ~MbLocalModbus() override;

    // Closes and reopens the port: port 0 keeps the stored port, baud 0 the
    // stored baud, parity 255 the stored parity. Port n opens "COMn", which
    // the platform maps to a device path (plat::MapComPort).
    BOOL UpdateSerialConfig(BYTE port, DWORD baud, BYTE parity);
    BOOL CloseCommPort();
    BOOL SetTimeouts(const COMMTIMEOUTS* timeouts);
    BOOL GetTimeouts(COMMTIMEOUTS& timeouts);
    WORD TxRxMessage(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response, WORD responseLength,
                     WORD* actualLength) override;
    WORD TxRxRawData(const BYTE* request, WORD length, BYTE* reply, WORD capacity, WORD& received, DWORD timeoutMs);
    BOOL IsActive() override;
    std::string GetLastErrorMsg() override { return m_lastErrorText; }
    std::string WhoAmI() override;

    BYTE ComPort() const { return m_port; }
    void ComPort(BYTE port) { m_port = port; }
    DWORD BaudRate() const { return m_baud; }
    void BaudRate(DWORD baud) { m_baud = baud; }
    BYTE Parity() const { return m_parity; }
    void Parity(BYTE parity) { m_parity = parity; }
    BYTE StopBits() const { return m_stopBits; }
    void StopBits(BYTE stopBits) { m_stopBits = stopBits; }
    WORD ByteSize() const { return m_byteSize; }
    void ByteSize(WORD bits) { m_byteSize = bits; }
    BYTE FlowControl() const { return m_flowControl; }
    void FlowControl(BYTE flow) { m_flowControl = flow; }
    WORD TransmissionMode() const { return m_mode; }
    void TransmissionMode(WORD mode) { m_mode = mode; }
    DWORD Timeout() const { return m_timeout; }
    void Timeout(DWORD ms) { m_timeout = ms; }
    DWORD SilentInterval() const { return m_silentInterval; }
    void SilentInterval(DWORD ms) { if (ms != 0) m_silentInterval = ms; }
    // A request to unit 0 is a broadcast: no device answers it, and the
    // exchange succeeds (no reply bytes) once this delay has given the
    // devices time to act on it.
    DWORD TurnaroundDelay() const { return m_turnaround; }
    void TurnaroundDelay(DWORD ms) { m_turnaround = ms; }
    static constexpr BYTE kBroadcastUnit = 0;
    // Device path of the open port (empty when closed).
    std::string PortPath() const;

    static BYTE Num2Ascii(BYTE value);
    static BYTE HiLo4BitsToByte(BYTE high, BYTE low) { return static_cast<BYTE>((high & 0x0F) * 16 + (low & 0x0F)); }
    static void RTU2ASCII(const BYTE* in, int count, BYTE* out);
    static BOOL VerifyRespLRC(const std::vector<BYTE>& frame, DWORD length);
    static WORD CRC16(const std::vector<BYTE>& data, size_t count);
    static BOOL VerifyRespCRC(const std::vector<BYTE>& data, size_t count);
    static BYTE Ascii2Num(BYTE ch);
    static BYTE LRCASCII(const std::vector<BYTE>& frame, DWORD length);

    // Settings after those of MbModbus; loading reopens a port that was open.
    void Serialize(CArchive& ar) override;

private:
    BOOL ClearBuffers();
    BOOL WriteQuery(const std::vector<BYTE>& data, DWORD length, DWORD& written);
    BOOL ReadResponseRTU(std::vector<BYTE>& buffer, DWORD& received, WORD expected);
    BOOL ReadResponseASCII(std::vector<BYTE>& buffer, DWORD& received);
    WORD TxRxMessageAscii(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                          WORD responseLength, WORD* actualLength);
    void SetLastError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Before each request the line must have been quiet for the inter-frame
    // silence (MbRtuFrame::InterFrameMicros); bytes that arrive meanwhile (a
    // late reply to an earlier request) are dropped.
    void WaitForQuietLine();
    WORD Broadcasted(std::vector<BYTE>& response, WORD responseLength, WORD* actualLength);

    WORD m_byteSize = 8;
    std::unique_ptr<plat::SerialPort> m_port_;
    DWORD m_timeout = 2000;
    DWORD m_silentInterval = 0;
    BYTE m_port = 2;
    DWORD m_baud = 9600;
    BYTE m_parity = 0;
    BYTE m_flowControl = 0;
    BYTE m_stopBits = 0;
    WORD m_mode = 0;
    std::vector<BYTE> m_work;
    // Per thread: the outcome of an exchange stays with the thread that made it.
    plat::PerThread<std::string> m_lastErrorText;
    DWORD m_turnaround = 100;
    // The last moment the line carried a byte, either way.
    std::chrono::steady_clock::time_point m_lineActive{};
};
