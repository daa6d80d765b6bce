// A serial port on termios with the time-out model of the original program:
// a read waits up to (multiplier x bytes + constant) ms in total and ends
// early when the line is quiet for the interval time-out after the first byte.
// "COMn" names map to device paths; any device path is accepted as it is.
#pragma once
#include "platform/wintypes.h"

#include <string>

constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

// Parity and stop-bit codes.
constexpr BYTE NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;

namespace plat {

// Maps "COMn" (n >= 1) to a device path for this process; an empty path
// removes the mapping.
void MapComPort(int n, const std::string& path);
// The device path of "COMn": the process mapping, else the environment
// variable CALDX_COMn, else /dev/ttySn-1.
std::string ComPortDevicePath(int n);
// "COM3", "\\.\COM3" and device paths alike; empty for a name it cannot map.
std::string ResolvePortName(const std::string& name);

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens exclusively for reading and writing; false with errno kept.
    bool Open(const std::string& name);
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    // dataBits 5..8, parity and stop bits as the codes above; flow bit 0
    // DSR/DTR, bit 1 CTS/RTS, bit 2 XON/XOFF.
    bool Configure(DWORD baud, int dataBits, BYTE parity, BYTE stopBits, BYTE flow);
    bool SetTimeouts(const COMMTIMEOUTS& t);
    bool GetTimeouts(COMMTIMEOUTS& t) const;
    // Read semantics of the time-outs above; ReadIntervalTimeout MAXDWORD with
    // both totals 0 returns at once with what is there.
    bool Read(void* buffer, DWORD length, DWORD& got);
    // Read with an explicit total limit in ms (0: no wait) and an interval
    // limit (0: none) instead of the stored time-outs.
    bool ReadFor(void* buffer, DWORD length, DWORD& got, DWORD totalMs, DWORD intervalMs);
    bool Write(const void* data, DWORD length, DWORD& written);
    bool Purge();
    // Bytes waiting in the input and output queues.
    DWORD InQueue() const;
    DWORD OutQueue() const;
    // Waits until the output queue is empty or ms pass; true when empty.
    bool DrainFor(DWORD ms);

private:
    int m_fd = -1;
    std::string m_path;
    COMMTIMEOUTS m_timeouts{};
};

}  // namespace plat
