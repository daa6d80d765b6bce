// The baud rate of the serial line as the settings keep it.
#pragma once
#include "platform/wintypes.h"

#include <string>

// Whether the serial ports are set up at this rate: the rates the
// communications setup offers (9600, 19200, 38400, 57600, 115200).
bool MbIsSerialRate(long baud);

// The program INI file's [Serial] Baud Rate when it holds one of those
// rates; else (no key, a -1 an older setup wrote on Cancel, a 0, any other
// number or text) the fallback, or 19200 when the fallback is no such rate
// either: a stored value the port cannot take never makes a serial
// connection fail.
DWORD MbStoredBaudRate(const std::string& iniFile, DWORD fallback);
