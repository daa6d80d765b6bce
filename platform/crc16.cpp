/*
 * Computes the checksum by table lookup, the 256 entries being built at compile time; Crc16 feeds
 * bytes to Crc16Step and returns 0xFFFF for no bytes.
 */
#include "platform/crc16.h"

#include <array>

namespace plat {
namespace {

constexpr WORD kPolynomial = 0xA001;

constexpr std::array<WORD, 256> MakeTable() {
    std::array<WORD, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        WORD crc = static_cast<WORD>(i);
        // Eight shifts, one per bit: entry 1 goes 0xA001, 0xF001 and so on to 0xC0C1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<WORD>((crc >> 1) ^ kPolynomial) : static_cast<WORD>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<WORD, 256> kTable = MakeTable();

}  // namespace

WORD Crc16Step(WORD crc, BYTE byte) { return static_cast<WORD>((crc >> 8) ^ kTable[(crc ^ byte) & 0xFF]); }

WORD Crc16(const BYTE* data, size_t n) {
    WORD crc = kCrc16Init;
    for (size_t i = 0; i < n; ++i) crc = Crc16Step(crc, data[i]);
    return crc;
}

}  // namespace plat
