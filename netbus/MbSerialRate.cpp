/*
 * Reads the serial speed from an INI file and lets only a fixed set of rates through.
 */
#include "netbus/MbSerialRate.h"

#include "platform/profile.h"

#include <cstdlib>

bool MbIsSerialRate(long baud) {
    return baud == 9600 || baud == 19200 || baud == 38400 || baud == 57600 || baud == 115200;
}

DWORD MbStoredBaudRate(const std::string& iniFile, DWORD fallback) {
    char text[32] = {};
    GetPrivateProfileString("Serial", "Baud Rate", "", text, sizeof text, iniFile.c_str());
    char* end = nullptr;
    const long stored = std::strtol(text, &end, 10);
    // Parsing stops at the first non-digit, so "9600 baud" gives 9600; without digits end equals
    // text.
    if (end != text && MbIsSerialRate(stored)) return static_cast<DWORD>(stored);
    return MbIsSerialRate(static_cast<long>(fallback)) ? fallback : 19200;
}
