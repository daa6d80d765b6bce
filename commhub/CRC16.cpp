/*
 * Thin wrappers that hand the CRC work to MbRtuFrame.
 */
#include "commhub/CRC16.h"

#include "netbus/MbRtuFrame.h"

WORD CRC16(const BYTE* data, WORD length) {
    const WORD crc = MbRtuFrame::Crc(data, length);
    // A plain CRC of 0x1234 is returned as 0x3412.
    return static_cast<WORD>((crc >> 8) | (crc << 8));
}

void AppendCRC(std::vector<BYTE>& frame) { MbRtuFrame::PutCrc(frame, frame.size()); }

BOOL CheckCRC(const BYTE* frame, WORD length) { return MbRtuFrame::CrcOk(frame, length) ? TRUE : FALSE; }
