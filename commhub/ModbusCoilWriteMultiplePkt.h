// Function 15: write coils; the buffer holds one 16-bit value per coil, the first coil goes to the lowest bit.
#pragma once
#include "commhub/Packet.h"

class ProtocolItem;

class ModbusCoilWriteMultiplePkt : public Packet {
    CALDX_DECLARE_DYNAMIC(ModbusCoilWriteMultiplePkt)

public:
    ModbusCoilWriteMultiplePkt(const ProtocolItem& item, BYTE slave);
};
