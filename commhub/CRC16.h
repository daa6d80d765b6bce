// The Modbus RTU CRC-16 of the serial line (MbRtuFrame), returned with its
// bytes exchanged: the high byte of the result is the byte sent first.
#pragma once
#include "platform/wintypes.h"

#include <vector>

WORD CRC16(const BYTE* data, WORD length);
// Appends the CRC of the bytes so far (low byte of the plain CRC first).
void AppendCRC(std::vector<BYTE>& frame);
// TRUE when the two bytes after the first length bytes hold their CRC.
BOOL CheckCRC(const BYTE* frame, WORD length);
