/*
 * Builds the complete read request for input status in its constructor, through the shared frame.
 */
#include "commhub/ModbusIStatReadPkt.h"

#include "commhub/ModbusFrame.h"
#include "commhub/ProtocolItem.h"

CALDX_IMPLEMENT_DYNAMIC(ModbusIStatReadPkt, Packet)

ModbusIStatReadPkt::ModbusIStatReadPkt(const ProtocolItem& item, BYTE slave) { modbusframe::Read(*this, 2, item, slave); }
