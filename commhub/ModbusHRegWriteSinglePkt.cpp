/*
 * Builds a request that writes one register from the item's buffer.
 */
#include "commhub/ModbusHRegWriteSinglePkt.h"

#include "commhub/ModbusFrame.h"
#include "commhub/ProtocolItem.h"

CALDX_IMPLEMENT_DYNAMIC(ModbusHRegWriteSinglePkt, Packet)

ModbusHRegWriteSinglePkt::ModbusHRegWriteSinglePkt(const ProtocolItem& item, BYTE slave) {
    auto frame = modbusframe::Begin(slave, 6, item);
    // A missing byte goes out as 0, so the frame keeps its length.
    frame.push_back(item.GetBufSize() > 0 ? item.GetBuffer()[0] : 0);
    frame.push_back(item.GetBufSize() > 1 ? item.GetBuffer()[1] : 0);
    modbusframe::Finish(*this, std::move(frame), item);
}
