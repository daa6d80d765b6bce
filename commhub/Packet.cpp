/*
 * Holds a frame with its retry counters and timing, and renders it as text for the trace window.
 * Constructor, SetBuffer and Complete share one way of filling the buffer, so the packet owns its
 * bytes and the caller's data may go away afterwards. Both dump methods get their bytes through
 * HexBytes, which decides what is hidden.
 */
#include "commhub/Packet.h"

#include "drivelink/DisconnectException.h"
#include "trace/GuardedParameters.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <cstdio>

CALDX_IMPLEMENT_DYNAMIC(Packet, CObject)

Packet::Packet(const Packet& other) : CObject(other) { *this = other; }

Packet::Packet(int size, const BYTE* data, DWORD id, int32_t packetTimeout) : m_nId(id), m_iPacketTimeout(packetTimeout) {
    SetBuffer(size, data);
}

Packet& Packet::operator=(const Packet& other) {
    if (this == &other) return *this;
    m_nId = other.m_nId;
    m_iPacketTimeout = other.m_iPacketTimeout;
    m_nStatus = other.m_nStatus;
    m_nRetriesRemaining = other.m_nRetriesRemaining;
    m_bResponseRequired = other.m_bResponseRequired;
    m_nInterPacketDelay = other.m_nInterPacketDelay;
    m_nLastPacketTime = other.m_nLastPacketTime;
    m_nPacketCompleteAt = other.m_nPacketCompleteAt;
    m_nRetriesExecuted = other.m_nRetriesExecuted;
    m_bSecret = other.m_bSecret;
    m_buffer = other.m_buffer;
    return *this;
}

// The data must not point into this packet's own buffer, since assigning a vector from its own
// range is undefined. A size of zero or less empties the frame.
void Packet::SetBuffer(int size, const BYTE* data) {
    if (size <= 0) {
        m_buffer.clear();
        return;
    }
    if (data) m_buffer.assign(data, data + size);
    else m_buffer.assign(static_cast<size_t>(size), 0);
}

// Id, time-out, retry counters and the secret flag stay as they were, so the reply to a request
// marked secret is hidden in dumps too.
void Packet::Complete(int size, const BYTE* data, int32_t status) {
    SetBuffer(size, data);
    m_nStatus = status;
    m_nPacketCompleteAt = GetSystemTick();
}

// Moves one try from the remaining to the executed counter. With the default of 3, three calls
// return TRUE and the fourth returns FALSE with both counters unchanged.
BOOL Packet::Retry() {
    tqlTraceDlg::PostMsg("[Packet::Retry] retriesRemaining = %d", m_nRetriesRemaining);
    if (m_nRetriesRemaining <= 0) return FALSE;
    ++m_nRetriesExecuted;
    --m_nRetriesRemaining;
    return TRUE;
}

std::string Packet::Dump() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[ID: %d][Size: 0x%x]", static_cast<int>(m_nId), static_cast<unsigned>(GetSize()));
    return buf + HexBytes(m_buffer.data(), GetSize(), m_bSecret);
}

std::string Packet::HexBytes(const BYTE* bytes, int size, BOOL secret) {
    std::string text;
    char buf[8];
    // Registry datagrams travel inside frames: the value of a guarded
    // parameter's write is hidden from where it starts to the frame's end.
    const size_t guarded =
        bytes && size > 0 ? GuardedParameters::GuardedDataStart(bytes, static_cast<size_t>(size)) : std::string::npos;
    // Without a guarded parameter the start is npos, which no index reaches, so the secret flag
    // alone decides. A secret 8-byte frame shows bytes 0, 1, 6 and 7 and hides 2 to 5; a guarded
    // value hides the last two bytes as well.
    for (int i = 0; i < size; ++i) {
        bool hidden = (secret && i >= 2 && i < size - 2) || static_cast<size_t>(i) >= guarded;
        std::snprintf(buf, sizeof buf, "%.2x ", bytes[i]);
        text += hidden ? "xx " : buf;
    }
    return text;
}

void Packet::DumpFullPacket() const {
    std::string status;
    ModbusTranslateResultToString(m_nStatus, status);
    tqlTraceDlg::PostMsg("  Packet id: %d", static_cast<int>(m_nId));
    tqlTraceDlg::PostMsg("  responseRequired: %s", m_bResponseRequired ? "TRUE" : "FALSE");
    tqlTraceDlg::PostMsg("  status: %d (%s)", m_nStatus, status.c_str());
    tqlTraceDlg::PostMsg("  size: %d", GetSize());
    tqlTraceDlg::PostMsg("  packetTimeout: %d Millisec", m_iPacketTimeout);
    tqlTraceDlg::PostMsg("  m_bCompletePacket: %s", m_bCompletePacket ? "TRUE" : "FALSE");
    tqlTraceDlg::PostMsg("  retriesRemaining: %d", m_nRetriesRemaining);
    tqlTraceDlg::PostMsg("  retriesExecuted: %d", m_nRetriesExecuted);
    tqlTraceDlg::PostMsg("  interPacketDelay: %d", static_cast<int>(m_nInterPacketDelay));
    tqlTraceDlg::PostMsg("  lastPacketTime: %d", static_cast<int>(m_nLastPacketTime));
    tqlTraceDlg::PostMsg("  packetCompleteAt: %d", static_cast<int>(m_nPacketCompleteAt));
    // Going through Dump keeps hidden bytes hidden in the full dump as well.
    std::string text = "  Buffer: " + Dump();
    for (size_t i = 0; i < text.size(); i += 40) tqlTraceDlg::PostMsg("     %s", text.substr(i, 40).c_str());
}
