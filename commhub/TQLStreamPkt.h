// A request frame of the block stream (function 0x5A; the block header is
// drivelink's StreamBlock): a data block carrying a queue entry's buffer, or
// an empty block that opens the stream or asks for the next block of the
// device's answer.
#pragma once
#include "commhub/Packet.h"

class ProtocolItem;

class TQLStreamPkt : public Packet {
    CALDX_DECLARE_DYNAMIC(TQLStreamPkt)

public:
    static constexpr int32_t kTimeout = 850;  // ms, of an empty block

    // The item's buffer as data (at most 255 bytes: check CanCarry first);
    // id = the item's id, time-out = its data location's.
    TQLStreamPkt(const ProtocolItem& item, BYTE slave, BYTE sequence, BYTE acknowledged);
    // No data; id = the slave.
    TQLStreamPkt(BYTE slave, BYTE sequence, BYTE acknowledged);

    // TRUE when the item has a data location and fits one block.
    static BOOL CanCarry(const ProtocolItem& item);
};
