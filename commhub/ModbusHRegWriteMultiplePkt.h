// Function 16: write holding registers from the buffer (wire order).
#pragma once
#include "commhub/Packet.h"

class ProtocolItem;

class ModbusHRegWriteMultiplePkt : public Packet {
    CALDX_DECLARE_DYNAMIC(ModbusHRegWriteMultiplePkt)

public:
    ModbusHRegWriteMultiplePkt(const ProtocolItem& item, BYTE slave);
};
