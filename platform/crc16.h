// The CRC-16 of the Modbus serial line (reflected polynomial 0xA001, start
// value 0xFFFF), computed a byte at a time from a 256-entry table. Modbus RTU
// frames end with it, and the device checks a downloaded program's code by it.
#pragma once
#include "platform/wintypes.h"

#include <cstddef>

namespace plat {

constexpr WORD kCrc16Init = 0xFFFF;
// One byte more into a running CRC that started at kCrc16Init.
WORD Crc16Step(WORD crc, BYTE byte);
// The CRC of n bytes.
WORD Crc16(const BYTE* data, size_t n);

}  // namespace plat
