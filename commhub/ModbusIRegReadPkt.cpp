/*
 * Builds the complete read request for input registers in its constructor, through the shared
 * frame.
 */
#include "commhub/ModbusIRegReadPkt.h"

#include "commhub/ModbusFrame.h"
#include "commhub/ProtocolItem.h"

CALDX_IMPLEMENT_DYNAMIC(ModbusIRegReadPkt, Packet)

ModbusIRegReadPkt::ModbusIRegReadPkt(const ProtocolItem& item, BYTE slave) { modbusframe::Read(*this, 4, item, slave); }
