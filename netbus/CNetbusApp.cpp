#include "netbus/CNetbusApp.h"

#include "platform/gui/msgbox.h"
#include "trace/tqlTraceDlg.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {
CNetbusApp g_app;
// A shared library cannot refuse to load: a failed check is reported and
// remembered, and the socket users then fail with their own results.
const BOOL g_loadedOk = [] {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return FALSE;
    ::close(fd);
    return TRUE;
}();
}  // namespace

CNetbusApp& NetbusApp() { return g_app; }

BOOL CNetbusApp::LoadedOk() { return g_loadedOk; }

BOOL CNetbusApp::InitInstance() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        plat::MessageBox("Windows sockets initialization failed");
        return FALSE;
    }
    ::close(fd);
    return TRUE;
}
