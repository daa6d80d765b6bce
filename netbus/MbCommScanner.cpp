/*
 * Scans over one serial port, using a Modbus master set up from the scanner's ini file. StartWork
 * opens the port and EndWork closes it; _PreDoWorkMsg opens it again if it was closed in between,
 * before announcing the device. The master is owned here and lent to the base class through
 * m_pMaster.
 */
#include "netbus/MbCommScanner.h"

#include "netbus/MbLocalModbus.h"
#include "netbus/MbScannerManager.h"
#include "platform/profile.h"
#include "trace/ProfileNumber.h"
#include "trace/Utils.h"

#include <cstdio>

MbCommScanner::MbCommScanner(int port, int baud) : m_port(port), m_baud(baud) {
    char path[32];
    std::snprintf(path, sizeof path, "COM %d:", port);
    m_portPath = path;

    const std::string ini = MbScannerManager::ScannerIniFile();
    const DWORD timeout = static_cast<DWORD>(GetPrivateProfileNumberIn("Scanner", "Comm_Timeout", 1000, 1, 60000, ini.c_str()));
    m_messageDelay = static_cast<DWORD>(GetPrivateProfileNumberIn("Scanner", "Comm_Message_Delay", 80, 0, 10000, ini.c_str()));
    m_openTimeout = static_cast<DWORD>(GetPrivateProfileNumberIn("Scanner", "Comm_Open_Timeout", 500, 1, 60000, ini.c_str()));

    m_serial = std::make_unique<MbLocalModbus>();
    m_serial->UseLocks(FALSE);
    m_serial->BaudRate(static_cast<DWORD>(baud));
    m_serial->ComPort(static_cast<BYTE>(port));
    m_serial->StopBits(2);
    m_serial->SilentInterval(50);
    m_serial->Timeout(timeout);
    m_pMaster = m_serial.get();
}

MbCommScanner::~MbCommScanner() {
    // The thread's steps use the serial master: they end before it goes.
    Stop();
    JoinThread();
    // The base part is destroyed after m_serial, so its borrowed pointer is cleared before it can
    // dangle.
    m_pMaster = nullptr;
    if (m_serial) {
        m_serial->Unlock();
        if (m_serial->IsActive()) m_serial->CloseCommPort();
    }
}

// The running count goes up before the open is tried, so even after a failed open EndWork must run
// to bring it down.
void MbCommScanner::StartWork() {
    ++gMbScannerRunningThreads;
    _Reported("MbCommScanner::StartWork", [this] {
        if (!_OpenConnection()) Stop();
    });
}

void MbCommScanner::EndWork() {
    _Reported("MbCommScanner::EndWork", [this] { _CloseConnection(); });
    --gMbScannerRunningThreads;
}

// TRUE does not prove an open port: with m_enabled false the port is left as it is. An active port
// returns early, so a new baud rate is applied here only after the port has been closed.
BOOL MbCommScanner::_OpenConnection() {
    if (!m_enabled.load()) return TRUE;
    if (m_serial->IsActive()) return TRUE;
    m_openDeadline = GetSystemTick() + m_openTimeout;
    m_opening = TRUE;
    const int baud = m_baud.load();
    BOOL ok = m_serial->UpdateSerialConfig(static_cast<BYTE>(m_port), static_cast<DWORD>(baud), 255);
    if (!ok) _Msg("Unable to open Serial Comm port %d at Baud rate %d", m_port, baud);
    m_opening = FALSE;
    return ok;
}

BOOL MbCommScanner::_CloseConnection() {
    if (m_serial->IsActive()) m_serial->CloseCommPort();
    return TRUE;
}

void MbCommScanner::_PreDoWorkMsg(int id) {
    m_currentSlot = id;
    if (_OpenConnection()) _Msg("Scanning Comm %d for device %d", m_port, id);
}
