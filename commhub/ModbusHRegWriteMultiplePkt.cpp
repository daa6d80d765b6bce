/*
 * Builds a request that writes several registers, copying the item's buffer unchanged.
 */
#include "commhub/ModbusHRegWriteMultiplePkt.h"

#include "commhub/ModbusFrame.h"
#include "commhub/ProtocolItem.h"

CALDX_IMPLEMENT_DYNAMIC(ModbusHRegWriteMultiplePkt, Packet)

ModbusHRegWriteMultiplePkt::ModbusHRegWriteMultiplePkt(const ProtocolItem& item, BYTE slave) {
    auto frame = modbusframe::Begin(slave, 16, item);
    modbusframe::PutWord(frame, modbusframe::Count(item));
    // The register count comes from the location but this byte count from the buffer, so they must
    // agree: 3 registers, 6 bytes.
    frame.push_back(static_cast<BYTE>(item.GetBufSize()));
    frame.insert(frame.end(), item.GetBuffer(), item.GetBuffer() + item.GetBufSize());
    modbusframe::Finish(*this, std::move(frame), item);
}
