// Background scanner of a list of IPv4 addresses for Modbus TCP devices:
// each cycle works on one address (ping, then a connection on the master's
// port) and moves on to the next at its end.
#pragma once
#include "netbus/MbScannerBase.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MbRemoteModbus;

class MbIpScanner : public MbScannerBase {
public:
    // What a scanner takes from the program's settings file: its waits and
    // the port devices are reached on. A manager reads them once for all
    // of its scanners.
    struct Settings {
        DWORD pingTimeout = 500;
        DWORD tcpTimeout = 2000;
        WORD port = 502;
        static Settings Read();
    };

    MbIpScanner();
    explicit MbIpScanner(const Settings& settings);
    explicit MbIpScanner(const std::string& address);
    ~MbIpScanner() override;

    void AddIpAddress(const std::string& address);
    void ClearIpAddresses();
    std::vector<std::string> GetIpAddresses() const;
    // A scanner without an address stays disabled: it never probes an
    // address the user did not give.
    void EnableScanner(BOOL enable);
    MbRemoteModbus* GetMaster() { return m_remote.get(); }
    DWORD GetPingTimeout() const { return m_pingTimeout; }
    DWORD GetTcpTimeout() const { return m_tcpTimeout; }

    // Shown as the path while the list is empty; never probed.
    static constexpr const char* kDefaultAddress = "0.0.0.0";

protected:
    void StartWork() override;
    void EndWork() override;
    BOOL _OpenConnection() override;
    BOOL _CloseConnection() override;
    void _PreDoWorkMsg(int id) override;
    std::string _GetPath() override;
    BOOL _FoundDevice(int id) override;

private:
    void _Apply(const Settings& settings);
    // Record of (current address, id): the one already bound to it, else a
    // free record (1..254); 0 when every record is taken.
    int _SlotFor(const std::string& path, int id);

    mutable std::mutex m_listLock;
    size_t m_currentIndex = 0;
    std::string m_defaultAddress = kDefaultAddress;
    std::vector<std::string> m_addresses;
    DWORD m_pingTimeout = 500;
    DWORD m_tcpTimeout = 2000;
    std::unique_ptr<MbRemoteModbus> m_remote;
    std::array<std::string, MB_SCANNER_RECORDS> m_slotKeys;  // scanner thread only
};
