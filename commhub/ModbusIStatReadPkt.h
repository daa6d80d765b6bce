// Function 2: read input status.
#pragma once
#include "commhub/Packet.h"

class ProtocolItem;

// Construction does all the work; the item is only read, not changed.
class ModbusIStatReadPkt : public Packet {
    CALDX_DECLARE_DYNAMIC(ModbusIStatReadPkt)

public:
    ModbusIStatReadPkt(const ProtocolItem& item, BYTE slave);
};
