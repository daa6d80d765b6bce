// Function 1: read coils.
#pragma once
#include "commhub/Packet.h"

class ProtocolItem;

// The constructor leaves a finished frame, so nothing needs adding afterwards.
class ModbusCoilReadPkt : public Packet {
    CALDX_DECLARE_DYNAMIC(ModbusCoilReadPkt)

public:
    ModbusCoilReadPkt(const ProtocolItem& item, BYTE slave);
};
