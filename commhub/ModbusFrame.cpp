/*
 * Builds request frames in stages shared by the packet classes: Begin writes the header, the
 * caller adds its own fields, and Finish closes the frame and fills the packet. All fields must be
 * in before Finish, because the CRC covers them.
 */
#include "commhub/ModbusFrame.h"

#include "commhub/CRC16.h"
#include "commhub/ProtocolItem.h"

namespace modbusframe {

void PutWord(std::vector<BYTE>& frame, WORD value) {
    frame.push_back(static_cast<BYTE>(value >> 8));
    frame.push_back(static_cast<BYTE>(value & 0xFF));
}

std::vector<BYTE> Begin(BYTE slave, BYTE function, const ProtocolItem& item) {
    std::vector<BYTE> frame{slave, function};
    int32_t start = item.GetPDI() ? item.GetPDI()->m_nStartRegister : 0;
    // Start register 108 goes out as 107, the bytes 0x00 0x6B.
    PutWord(frame, static_cast<WORD>(start - 1));
    return frame;
}

void Finish(Packet& packet, std::vector<BYTE> frame, const ProtocolItem& item) {
    AppendCRC(frame);
    packet.SetBuffer(static_cast<int>(frame.size()), frame.data());
    packet.m_nId = item.GetId();
    // An item without a location gets 850 instead.
    packet.m_iPacketTimeout = item.GetPDI() ? item.GetPDI()->m_nPacketTimeout : 850;
}

WORD Count(const ProtocolItem& item) { return static_cast<WORD>(item.GetPDI() ? item.GetPDI()->m_nCount : 0); }

void Read(Packet& packet, BYTE function, const ProtocolItem& item, BYTE slave) {
    auto frame = Begin(slave, function, item);
    PutWord(frame, Count(item));
    Finish(packet, std::move(frame), item);
}

}  // namespace modbusframe
