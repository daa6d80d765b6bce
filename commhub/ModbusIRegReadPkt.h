// Function 4: read input registers.
#pragma once
#include "commhub/Packet.h"

class ProtocolItem;

// Construction does all the work; the item is only read, not changed.
class ModbusIRegReadPkt : public Packet {
    CALDX_DECLARE_DYNAMIC(ModbusIRegReadPkt)

public:
    ModbusIRegReadPkt(const ProtocolItem& item, BYTE slave);
};
