/*
 * Builds a request that switches one coil according to the start of the item's buffer.
 */
#include "commhub/ModbusCoilWriteSinglePkt.h"

#include "commhub/ModbusFrame.h"
#include "commhub/ProtocolItem.h"

CALDX_IMPLEMENT_DYNAMIC(ModbusCoilWriteSinglePkt, Packet)

ModbusCoilWriteSinglePkt::ModbusCoilWriteSinglePkt(const ProtocolItem& item, BYTE slave) {
    auto frame = modbusframe::Begin(slave, 5, item);
    bool on = false;
    // Either byte can switch the coil on; an empty buffer switches it off.
    for (int i = 0; i < item.GetBufSize() && i < 2; ++i) on = on || item.GetBuffer()[i] != 0;
    modbusframe::PutWord(frame, on ? 0xFF00 : 0x0000);
    modbusframe::Finish(*this, std::move(frame), item);
}
