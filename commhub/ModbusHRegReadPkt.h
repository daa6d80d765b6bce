// Function 3: read holding registers.
#pragma once
#include "commhub/Packet.h"

class ProtocolItem;

// Construction does all the work; the item is only read, not changed.
class ModbusHRegReadPkt : public Packet {
    CALDX_DECLARE_DYNAMIC(ModbusHRegReadPkt)

public:
    ModbusHRegReadPkt(const ProtocolItem& item, BYTE slave);
};
