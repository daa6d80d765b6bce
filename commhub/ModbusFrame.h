// Building blocks of the Modbus RTU request frames: slave, function,
// big-endian fields, CRC. Register and coil addresses on the wire are the
// item's start register minus 1.
#pragma once
#include "commhub/Packet.h"

#include <vector>

class ProtocolItem;

namespace modbusframe {

void PutWord(std::vector<BYTE>& frame, WORD value);
// The slave, the function and the wire address of the item's start register.
std::vector<BYTE> Begin(BYTE slave, BYTE function, const ProtocolItem& item);
// Appends the CRC and fills the packet with the frame, the item's id and
// the time-out of its data location.
void Finish(Packet& packet, std::vector<BYTE> frame, const ProtocolItem& item);
WORD Count(const ProtocolItem& item);
// The frame of a read (functions 1 to 4).
void Read(Packet& packet, BYTE function, const ProtocolItem& item, BYTE slave);

}  // namespace modbusframe
