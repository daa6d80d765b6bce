// The TCP port Modbus TCP devices are reached on.
#pragma once
#include "platform/wintypes.h"

#include <string>

// The environment's CALDX_TCP_PORT when it names a port (a simulated
// device's, handed to one run of the program and never stored), else the
// program INI file's [TCP] Port, else 502.
WORD MbDeviceTcpPort(const std::string& iniFile);
