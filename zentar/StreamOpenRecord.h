// How a stream opens its transport.
#pragma once
#include "platform/wintypes.h"

#include <string>

struct StreamOpenRecord {
    // Open methods; bit 8 sends parameter and registry traffic through the CMP tunnel.
    enum : DWORD { METHOD_SERIAL = 0, METHOD_TCP = 1, METHOD_CMP = 0x100 };

    DWORD method = METHOD_SERIAL;
    WORD deviceId = 0;
    BOOL useCmp = 0;
    std::string ipAddress;
    DWORD baud = 19200;
    WORD comPort = 0;
    // The last path text set or built ("address=id" or "COMn=id").
    std::string path;
};
