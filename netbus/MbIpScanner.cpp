#include "netbus/MbIpScanner.h"
#include "netbus/MbTcpPort.h"

#include "netbus/MbIcmp.h"
#include "netbus/MbRemoteModbus.h"
#include "netbus/MbScannerManager.h"
#include "platform/profile.h"
#include "trace/ProfileNumber.h"

#include <chrono>
#include <stdexcept>
#include <thread>

MbIpScanner::Settings MbIpScanner::Settings::Read() {
    const std::string ini = MbScannerManager::ScannerIniFile();
    Settings s;
    s.pingTimeout = static_cast<DWORD>(GetPrivateProfileNumberIn("Scanner", "Ping_Timeout", 500, 1, 60000, ini.c_str()));
    s.tcpTimeout = static_cast<DWORD>(GetPrivateProfileNumberIn("Scanner", "TCP_Timeout", 2000, 1, 60000, ini.c_str()));
    // Devices are looked for on the port the documents reach them on.
    s.port = MbDeviceTcpPort(ini);
    return s;
}

MbIpScanner::MbIpScanner() : MbIpScanner(Settings::Read()) {}

MbIpScanner::MbIpScanner(const Settings& settings) {
    _Apply(settings);
    m_remote->UseLocks(FALSE);
}

MbIpScanner::MbIpScanner(const std::string& address) {
    _Apply(Settings::Read());
    m_addresses.push_back(address);
    m_remote->Host(address);
    m_remote->Timeout(250);
}

MbIpScanner::~MbIpScanner() {
    // The thread's step uses the master: it ends before the master goes.
    Stop();
    JoinThread();
    m_pMaster = nullptr;
    if (m_remote && m_remote->IsConnected()) m_remote->CloseConnection(TRUE);
}

void MbIpScanner::_Apply(const Settings& settings) {
    m_pingTimeout = settings.pingTimeout;
    m_tcpTimeout = settings.tcpTimeout;
    m_remote = std::make_unique<MbRemoteModbus>();
    m_remote->Port(settings.port);
    m_pMaster = m_remote.get();
}

void MbIpScanner::AddIpAddress(const std::string& address) {
    {
        std::lock_guard<std::mutex> g(m_listLock);
        m_addresses.push_back(address);
    }
    if (gpManager.load() && m_masterLock.GetKey().empty()) m_masterLock.SetKey(MbScannerManager::GetMutexKey());
}

void MbIpScanner::ClearIpAddresses() {
    std::lock_guard<std::mutex> g(m_listLock);
    m_addresses.clear();
    m_currentIndex = 0;
}

std::vector<std::string> MbIpScanner::GetIpAddresses() const {
    std::lock_guard<std::mutex> g(m_listLock);
    return m_addresses;
}

void MbIpScanner::EnableScanner(BOOL enable) {
    bool empty;
    {
        std::lock_guard<std::mutex> g(m_listLock);
        empty = m_addresses.empty();
    }
    MbScannerBase::EnableScanner(enable == TRUE && !empty ? TRUE : FALSE);
}

std::string MbIpScanner::_GetPath() {
    std::lock_guard<std::mutex> g(m_listLock);
    if (m_addresses.empty()) return m_defaultAddress;
    if (m_currentIndex >= m_addresses.size()) throw std::invalid_argument("IP scanner address index");
    return m_addresses[m_currentIndex];
}

void MbIpScanner::StartWork() {
    ++gMbScannerRunningThreads;
    _Reported("MbIpScanner::StartWork", [this] {
        GetPath();
        if (!IsStopRequested() && IsEnabled()) _OpenConnection();
    });
}

void MbIpScanner::EndWork() {
    _Reported("MbIpScanner::EndWork", [this] { _CloseConnection(); });
    --gMbScannerRunningThreads;
}

BOOL MbIpScanner::_OpenConnection() {
    if (IsStopRequested()) return FALSE;
    if (!m_remote) {
        Stop();
        return FALSE;
    }
    if (m_remote->IsConnected()) return TRUE;
    {
        std::lock_guard<std::mutex> g(m_listLock);
        if (m_addresses.empty()) return FALSE;  // nothing the user gave: nothing is probed
    }
    const std::string path = GetPath();
    MbIcmp::DeleteArpEntry(path.c_str());
    // Without an ICMP socket on this machine the connection attempt alone decides.
    if (MbIcmp::_LoadIcmp()) {
        MbIcmpEchoReply reply;
        if (!MbIcmp::Ping(path.c_str(), &reply, 10, m_pingTimeout, 32)) {
            _Msg("No response @  IP %s from PING", path.c_str());
            return FALSE;
        }
    }
    _Msg("Opening a connection to IP %s", path.c_str());
    m_remote->Timeout(m_tcpTimeout);
    if (m_remote->openConnection(TRUE, path, 0, 0)) {
        m_remote->Timeout(m_tcpTimeout);
        return TRUE;
    }
    // Whatever the address gives (no answer, a refusal, no route to it), the
    // scanner goes on to its next address: the scanners live as long as the
    // program, and one that ended here would scan nothing in later scans.
    switch (m_remote->GetLastError()) {
        case 10060:
            _Msg("No response @  IP %s", path.c_str());
            break;
        case 10061:
            _Msg("Not a valid Modbus device @ IP %s", path.c_str());
            break;
        default:
            _Msg("No route to IP %s (error %d)", path.c_str(), m_remote->GetLastError());
            break;
    }
    return FALSE;
}

BOOL MbIpScanner::_CloseConnection() {
    if (m_remote && m_remote->IsConnected()) m_remote->CloseConnection(FALSE);
    bool rest = false;
    {
        std::lock_guard<std::mutex> g(m_listLock);
        ++m_currentIndex;
        if (m_currentIndex >= m_addresses.size()) {
            m_currentIndex = 0;
            // A pass over a list is followed by a short rest; an empty list
            // has had no pass.
            rest = !m_addresses.empty();
        }
    }
    // A scanner told to stop (the program quits, the scan ends) does not rest.
    for (int slice = 0; rest && slice < 20 && !IsStopRequested(); ++slice)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return TRUE;
}

int MbIpScanner::_SlotFor(const std::string& path, int id) {
    const std::string key = path + "#" + std::to_string(id);
    for (int i = 1; i < MB_SCANNER_RECORDS; ++i)
        if (m_slotKeys[static_cast<size_t>(i)] == key) return i;
    // A free record: empty and no longer shown, else merely empty.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i < MB_SCANNER_RECORDS; ++i)
            if (!_RecordInUse(i) && (pass == 1 || _RecordListItem(i) == -1)) {
                m_slotKeys[static_cast<size_t>(i)] = key;
                return i;
            }
    return 0;
}

void MbIpScanner::_PreDoWorkMsg(int id) {
    const std::string path = GetPath();
    m_currentSlot = _SlotFor(path, id);
    if (_OpenConnection())
        _Msg("Scanning IP %s for device %d", path.c_str(), id);
    else if (!_HasMessage())  // keep the reason the open gave, so the list box shows it
        _Msg("No device at %s", path.c_str());
    m_learntId = 0;
}

BOOL MbIpScanner::_FoundDevice(int) {
    _Msg("Found a device at IP %s", GetPath().c_str());
    return TRUE;
}
