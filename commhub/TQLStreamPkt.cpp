/*
 * Builds block stream requests as ready frames. Both constructors go through Frame, which puts
 * slave and function first, then the block header, the data and the CRC, and store the result with
 * SetBuffer.
 */
#include "commhub/TQLStreamPkt.h"

#include "commhub/CRC16.h"
#include "commhub/ProtocolItem.h"
#include "drivelink/StreamBlock.h"

CALDX_IMPLEMENT_DYNAMIC(TQLStreamPkt, Packet)

namespace {

std::vector<BYTE> Frame(BYTE slave, BYTE sequence, BYTE acknowledged, const BYTE* data, size_t n) {
    std::vector<BYTE> frame{slave, StreamBlock::kFunction};
    StreamBlock::AppendHeader(frame, sequence, acknowledged, n);
    if (n > 0) frame.insert(frame.end(), data, data + n);
    // Appended last, once the header and data it follows are in place.
    AppendCRC(frame);
    return frame;
}

}  // namespace

TQLStreamPkt::TQLStreamPkt(const ProtocolItem& item, BYTE slave, BYTE sequence, BYTE acknowledged) {
    // Data beyond kMaxData is cut off without notice, which is why CanCarry has to be asked first.
    const size_t n = std::min<size_t>(static_cast<size_t>(item.GetBufSize()), StreamBlock::kMaxData);
    auto frame = Frame(slave, sequence, acknowledged, item.GetBuffer(), n);
    SetBuffer(static_cast<int>(frame.size()), frame.data());
    m_nId = item.GetId();
    // An item without a data location falls back to the time-out of an empty block.
    m_iPacketTimeout = item.GetPDI() ? item.GetPDI()->m_nPacketTimeout : kTimeout;
}

TQLStreamPkt::TQLStreamPkt(BYTE slave, BYTE sequence, BYTE acknowledged) {
    auto frame = Frame(slave, sequence, acknowledged, nullptr, 0);
    SetBuffer(static_cast<int>(frame.size()), frame.data());
    m_nId = slave;
    m_iPacketTimeout = kTimeout;
}

BOOL TQLStreamPkt::CanCarry(const ProtocolItem& item) {
    return item.GetPDI() != nullptr && item.GetBufSize() <= static_cast<int>(StreamBlock::kMaxData);
}
