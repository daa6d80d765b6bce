// The library's application object: checks at load time that sockets can be
// used, which the Modbus TCP master and the IP scanner rely on.
#pragma once
#include "platform/wintypes.h"

class CNetbusApp {
public:
    CNetbusApp() = default;
    // FALSE, after the box "Windows sockets initialization failed", when
    // no socket can be created.
    BOOL InitInstance();
    // The result of the check made when the library was loaded.
    static BOOL LoadedOk();
};

// The one instance of the library.
CNetbusApp& NetbusApp();
