/*
 * Builds a request that writes several coils, packing the item's 16-bit values into single bits
 * ahead of the CRC.
 */
#include "commhub/ModbusCoilWriteMultiplePkt.h"

#include "commhub/ModbusFrame.h"
#include "commhub/ProtocolItem.h"

CALDX_IMPLEMENT_DYNAMIC(ModbusCoilWriteMultiplePkt, Packet)

ModbusCoilWriteMultiplePkt::ModbusCoilWriteMultiplePkt(const ProtocolItem& item, BYTE slave) {
    auto frame = modbusframe::Begin(slave, 15, item);
    WORD coils = modbusframe::Count(item);
    modbusframe::PutWord(frame, coils);
    // Rounds up to whole bytes: 10 coils need 2.
    const size_t n = (coils + 7u) / 8u;
    frame.push_back(static_cast<BYTE>(n));
    std::vector<BYTE> bits(n, 0);
    for (size_t k = 0; k < coils; ++k) {
        size_t at = 2 * k;
        // A coil whose two bytes are not both inside the buffer is sent as off.
        bool on = at + 1 < static_cast<size_t>(item.GetBufSize()) && (item.GetBuffer()[at] | item.GetBuffer()[at + 1]) != 0;
        if (on) bits[k / 8] = static_cast<BYTE>(bits[k / 8] | (1u << (k % 8)));
    }
    frame.insert(frame.end(), bits.begin(), bits.end());
    modbusframe::Finish(*this, std::move(frame), item);
}
