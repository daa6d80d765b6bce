/*
 * Builds the complete read request for holding registers in its constructor, through the shared
 * frame.
 */
#include "commhub/ModbusHRegReadPkt.h"

#include "commhub/ModbusFrame.h"
#include "commhub/ProtocolItem.h"

CALDX_IMPLEMENT_DYNAMIC(ModbusHRegReadPkt, Packet)

ModbusHRegReadPkt::ModbusHRegReadPkt(const ProtocolItem& item, BYTE slave) { modbusframe::Read(*this, 3, item, slave); }
