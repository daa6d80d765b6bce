// Function 6: write one holding register, the buffer's first two bytes as they stand.
#pragma once
#include "commhub/Packet.h"

class ProtocolItem;

class ModbusHRegWriteSinglePkt : public Packet {
    CALDX_DECLARE_DYNAMIC(ModbusHRegWriteSinglePkt)

public:
    ModbusHRegWriteSinglePkt(const ProtocolItem& item, BYTE slave);
};
