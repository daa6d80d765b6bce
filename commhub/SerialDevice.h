// The half-duplex serial port of one protocol engine: it opens "COMn",
// takes one request packet at a time, writes it, collects the reply without
// ever blocking on a read, asks the engine's frame check when the reply is
// complete and hands the completed packet back. The state machine advances
// on every tick and once more when a packet is handed over. After a
// time-out or a bad CRC the line is read and discarded for the error flush
// time, so that the tail of a late reply is not taken for the next one.
#pragma once
#include "commhub/Packet.h"
#include "platform/serialport.h"
#include "trace/GuardedParameters.h"

#include <functional>
#include <list>
#include <memory>

class Modbus;

class SerialDevice : public CObject {
    CALDX_DECLARE_DYNAMIC(SerialDevice)

public:
    // Runs the "Communications Setup" dialog with the preselected port and
    // baud indexes; returns 1 when confirmed (the indexes hold the choice),
    // 2 when cancelled.
    using SetupRunner = std::function<int(int& portIndex, int& baudIndex)>;
    static SetupRunner DefaultSetupRunner();

    explicit SerialDevice(SetupRunner setup = DefaultSetupRunner());
    ~SerialDevice() override;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens and configures the port named by the settings; asks for the
    // settings first when they are missing.
    BOOL Start();
    void Stop();
    // Refused while a previous packet has not been read back. A packet that
    // carries the program key or a guarded value (also the part of one that
    // a frame before began) is marked secret, in the queue and in the
    // caller's packet, so that every dump of it hides the value.
    BOOL SendPacket(Packet& packet);
    BOOL SendPacket(const Packet& packet) {
        Packet copy(packet);
        return SendPacket(copy);
    }
    // The oldest completed packet (status 0, 2, 4, 5 or 13); FALSE when none.
    BOOL ReadResponse(std::unique_ptr<Packet>& out);
    virtual void ProcessTimer();
    // The setup dialog; saves the choice. 1 confirmed, 2 cancelled or not saved.
    int Configure();
    void ShowError(int code);

    bool operator==(const SerialDevice& other) const { return m_nPort == other.m_nPort; }
    bool operator!=(const SerialDevice& other) const { return !(*this == other); }

    int16_t GetPort() const { return m_nPort; }
    int32_t GetBaudRate() const { return m_nBaud; }
    virtual int GetDeviceHandle() const { return m_port.Fd(); }
    BOOL IsStarted() const { return m_bStarted; }
    BOOL IsBusy() const { return m_bBusy; }
    int GetState() const { return m_nState; }
    void SetParent(Modbus* parent) { m_pParent = parent; }
    DWORD GetMsgTimeout() const { return m_nMsgTimeout; }
    void SetMsgTimeout(DWORD ms) { m_nMsgTimeout = ms; }
    void SetExtraPacketTimeout(DWORD ms) { m_nExtraPacketTimeout = ms; }
    void SetInterPacketDelayOverride(DWORD ms) { m_nInterPacketDelayOverride = ms; }
    void SetErrorFlushTime(DWORD ms) { m_nErrorFlushTime = ms; }

    static constexpr int kReceiveBuffer = 256;
    // The longest the device waits for the line to drain before a delayed packet.
    static constexpr DWORD kTransmitEmptyLimit = 250;

protected:
    BOOL SetupConnection();
    void GetBaudPort(int32_t& baud, int16_t& port) const;

private:
    enum State { kIdle = 0, kDelay = 1, kWritten = 2, kAwaitFirst = 3, kPartial = 5, kErrorStart = 6, kFlushing = 7 };
    // Writes the current packet; returns false when the write call failed
    // (the packet is then completed with status 4).
    void Write(bool afterDelay);
    void Finish(int32_t status, bool withBytes);
    // Reads what has arrived into the free space; -1 on a read error.
    int ReadAvailable();

    std::list<std::unique_ptr<Packet>> m_sendQueue;
    std::list<std::unique_ptr<Packet>> m_receiveQueue;
    Modbus* m_pParent = nullptr;
    BOOL m_bBusy = FALSE;
    int16_t m_nState = kIdle;
    DWORD m_nMsgTimeout = 1000;
    DWORD m_nExtraPacketTimeout = 0;
    DWORD m_nErrorFlushTime = 200;
    BOOL m_bStarted = FALSE;
    DWORD m_nInterPacketDelayOverride = 0;
    int16_t m_nPort = -1;
    plat::SerialPort m_port;
    // The registers of the write frames sent, scanned for guarded values.
    GuardedParameters::FrameScanner m_guardScan;
    bool CarriesGuardedValue(const Packet& packet);
    int32_t m_nBaud = -1;
    BYTE m_receive[kReceiveBuffer] = {};
    std::unique_ptr<Packet> m_pCurrent;
    SetupRunner m_setup;

    int m_nReceived = 0;
    DWORD m_nResponseDeadline = 0;
    DWORD m_nMessageDeadline = 0;
    DWORD m_nFlushDeadline = 0;
    DWORD m_nWriteTime = 0;
    int m_nFlushed = 0;
    DWORD m_nCurrentId = 0;
};
