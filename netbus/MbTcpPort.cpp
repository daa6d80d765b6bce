/*
 * Picks the Modbus TCP port, letting an environment variable override the INI file.
 */
#include "netbus/MbTcpPort.h"

#include "platform/profile.h"

#include <cstdlib>

WORD MbDeviceTcpPort(const std::string& iniFile) {
    if (const char* env = std::getenv("CALDX_TCP_PORT")) {
        char* end = nullptr;
        const long port = std::strtol(env, &end, 10);
        // The whole variable must be a number: "502x" or 70000 falls through to the INI file.
        if (end != env && *end == '\0' && port > 0 && port <= 65535) return static_cast<WORD>(port);
    }
    const UINT stored = GetPrivateProfileInt("TCP", "Port", 502, iniFile.c_str());
    return stored > 0 && stored <= 65535 ? static_cast<WORD>(stored) : WORD{502};
}
