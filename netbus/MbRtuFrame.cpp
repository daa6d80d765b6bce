/*
 * Computes and checks the CRC-16 that closes a Modbus RTU frame, and works out reply lengths and
 * the silent gap between frames. It keeps no state, so the calls need no order.
 */
#include "netbus/MbRtuFrame.h"

WORD MbRtuFrame::CrcStep(WORD crc, BYTE byte) { return plat::Crc16Step(crc, byte); }

WORD MbRtuFrame::Crc(const BYTE* data, size_t n) { return plat::Crc16(data, n); }

void MbRtuFrame::PutCrc(std::vector<BYTE>& frame, size_t n) {
    if (n > frame.size()) n = frame.size();
    const WORD crc = Crc(frame.data(), n);
    if (frame.size() < n + 2) frame.resize(n + 2);
    frame[n] = static_cast<BYTE>(crc & 0xFF);
    frame[n + 1] = static_cast<BYTE>(crc >> 8);
}

bool MbRtuFrame::CrcOk(const BYTE* frame, size_t n) {
    // The caller must supply n + 2 readable bytes.
    const WORD crc = Crc(frame, n);
    return frame[n] == static_cast<BYTE>(crc & 0xFF) && frame[n + 1] == static_cast<BYTE>(crc >> 8);
}

size_t MbRtuFrame::ReplyLength(const BYTE* head, size_t n) {
    if (n < 2) return 0;
    const BYTE fc = head[1];
    if (fc & 0x80) return 5;
    switch (fc) {
    case 1:
    case 2:
    case 3:
    // Three head bytes, the data bytes counted in head[2], then the CRC: two registers give 3 + 4
    // + 2 = 9.
    case 4: return n >= 3 ? 3u + head[2] + 2u : 0u;
    case 5:
    case 6:
    case 8:
    case 15:
    case 16: return 8;
    default: return kUntold;
    }
}

DWORD MbRtuFrame::InterFrameMicros(DWORD baud, WORD dataBits) {
    if (baud == 0 || baud > 19200) return 1750;
    // 8 data bits give 12 bits; at 9600 baud 42000000 / 9600 = 4375 us.
    const uint64_t bits = static_cast<uint64_t>(dataBits) + 4;
    // 3.5 characters, rounded up to the next microsecond.
    return static_cast<DWORD>((bits * 3500000u + baud - 1) / baud);
}
