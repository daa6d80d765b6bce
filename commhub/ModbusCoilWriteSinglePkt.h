// Function 5: write one coil, 0xFF00 for a value that is not 0.
#pragma once
#include "commhub/Packet.h"

class ProtocolItem;

class ModbusCoilWriteSinglePkt : public Packet {
    CALDX_DECLARE_DYNAMIC(ModbusCoilWriteSinglePkt)

public:
    ModbusCoilWriteSinglePkt(const ProtocolItem& item, BYTE slave);
};
