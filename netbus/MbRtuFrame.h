// Modbus RTU framing, the one place that knows it: the CRC-16 that ends
// every frame (low-order byte first on the wire), the length of a reply as
// its head tells it, and the silent intervals of the serial line. The serial
// master, the drive link's bus scan and the communications server all frame
// through it.
#pragma once
#include "platform/crc16.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <vector>

class MbRtuFrame {
public:
    static constexpr WORD kCrcInit = plat::kCrc16Init;
    // Reply length returned when the head cannot tell it (a function code
    // whose reply carries no length): such a frame ends when the line falls quiet.
    static constexpr size_t kUntold = static_cast<size_t>(-1);

    // The CRC-16 of n bytes, as a number: its low byte goes first on the wire.
    static WORD Crc(const BYTE* data, size_t n);
    // One byte more into a running CRC that started at kCrcInit.
    static WORD CrcStep(WORD crc, BYTE byte);
    // Writes the CRC of the first n bytes at positions n and n + 1 (growing
    // the frame when it is shorter).
    static void PutCrc(std::vector<BYTE>& frame, size_t n);
    // True when the two bytes after the first n hold their CRC.
    static bool CrcOk(const BYTE* frame, size_t n);

    // Length, CRC included, of the reply frame whose first n bytes are
    // given: 0 while they cannot tell yet, kUntold for a function whose reply
    // does not announce its length. An exception reply (function with the
    // high bit) is 5 bytes.
    static size_t ReplyLength(const BYTE* head, size_t n);

    // Microseconds of silence that must precede every frame: 3.5 character
    // times of (dataBits + 4) bits, and a fixed 1750 us above 19200 baud,
    // where the character time is too short to time reliably.
    static DWORD InterFrameMicros(DWORD baud, WORD dataBits);
};
