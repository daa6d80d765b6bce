#include "commhub/CRC16.h"

#include <array>

namespace {

constexpr std::array<WORD, 256> MakeTable() {
    std::array<WORD, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        WORD crc = static_cast<WORD>(i);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<WORD>((crc >> 1) ^ 0xA001) : static_cast<WORD>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<WORD, 256> kTable = MakeTable();

}  // namespace

WORD CRC16(const BYTE* data, WORD length) {
    WORD crc = 0xFFFF;
    for (WORD i = 0; i < length; ++i) crc = static_cast<WORD>((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF]);
    return static_cast<WORD>((crc >> 8) | (crc << 8));
}

void AppendCRC(std::vector<BYTE>& frame) {
    WORD crc = CRC16(frame.data(), static_cast<WORD>(frame.size()));
    frame.push_back(static_cast<BYTE>(crc >> 8));
    frame.push_back(static_cast<BYTE>(crc & 0xFF));
}

BOOL CheckCRC(const BYTE* frame, WORD length) {
    WORD crc = CRC16(frame, length);
    return frame[length] == static_cast<BYTE>(crc >> 8) && frame[length + 1] == static_cast<BYTE>(crc & 0xFF);
}
