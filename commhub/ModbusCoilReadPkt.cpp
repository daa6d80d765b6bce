/*
 * Builds the complete read-coils request in its constructor, through the shared read frame.
 */
#include "commhub/ModbusCoilReadPkt.h"

#include "commhub/ModbusFrame.h"
#include "commhub/ProtocolItem.h"

CALDX_IMPLEMENT_DYNAMIC(ModbusCoilReadPkt, Packet)

ModbusCoilReadPkt::ModbusCoilReadPkt(const ProtocolItem& item, BYTE slave) { modbusframe::Read(*this, 1, item, slave); }
