// One raw frame on the wire with its retries, time-out, inter-packet delay
// and completion status. A request packet is completed in place: its frame
// is replaced by the reply, so id, time-out and retries travel with it.
#pragma once
#include "platform/archive.h"

#include <string>
#include <vector>

class Packet : public CObject {
    CALDX_DECLARE_DYNAMIC(Packet)

public:
    static constexpr int kDefaultRetries = 3;

    Packet() = default;
    Packet(const Packet& other);
    Packet(int size, const BYTE* data, DWORD id, int32_t packetTimeout);
    ~Packet() override = default;
    // Copies everything but the complete-packet flag.
    Packet& operator=(const Packet& other);

    // size bytes of data, or zeros when data is null.
    void SetBuffer(int size, const BYTE* data);
    const BYTE* GetBuffer() const { return m_buffer.data(); }
    BYTE* GetBuffer() { return m_buffer.data(); }
    int GetSize() const { return static_cast<int>(m_buffer.size()); }
    // The reply: frame, status and the time it was completed.
    void Complete(int size, const BYTE* data, int32_t status);
    // FALSE when no retries remain; else counts one.
    BOOL Retry();
    void SetRetries(int retries) { m_nRetriesRemaining = retries; }
    int GetRetries() const { return m_nRetriesRemaining; }
    void ResetRetries() { m_nRetriesRemaining = kDefaultRetries; }
    // "[ID: %d][Size: 0x%x]" and every byte as "%.2x " (a secret packet's
    // data bytes as "xx ").
    std::string Dump() const;
    void DumpFullPacket() const;
    // The frame bytes as "%.2x " each; data bytes "xx " when secret, and
    // every byte from the value of a guarded parameter's registry write on.
    static std::string HexBytes(const BYTE* bytes, int size, BOOL secret);

    DWORD m_nInterPacketDelay = 0;  // ms, 0 = none
    DWORD m_nLastPacketTime = 0;    // when the serial device took it
    DWORD m_nPacketCompleteAt = 0;
    BOOL m_bResponseRequired = TRUE;
    int32_t m_nStatus = 0;
    DWORD m_nId = 0;
    int32_t m_iPacketTimeout = 0;   // ms
    BOOL m_bCompletePacket = TRUE;
    int m_nRetriesExecuted = 0;
    // Carries a program key: dumps show only address, function and CRC.
    BOOL m_bSecret = FALSE;

private:
    std::vector<BYTE> m_buffer;
    int m_nRetriesRemaining = kDefaultRetries;
};
