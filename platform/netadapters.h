// The PC's network adapters and their IPv4 addresses, for choosing the
// range a device scan covers. Loopback adapters and adapters that are down
// are not listed.
#pragma once
#include "platform/wintypes.h"

#include <string>
#include <vector>

constexpr DWORD ERROR_INSUFFICIENT_BUFFER_ADAPTERS = 122;

class CNetworkAdapter {
public:
    const std::string& GetAdapterName() const { return m_name; }
    // The adapter's index-th IPv4 address, dotted; empty past the last.
    std::string GetIpAddr(int index = 0) const;
    int GetIpCount() const { return static_cast<int>(m_ips.size()); }

    std::string m_name;
    std::vector<std::string> m_ips;
};

// With a null array (or one too small): ERROR_INSUFFICIENT_BUFFER (122) and,
// in needed, the size in bytes of the array the adapters take. With an
// array of needed / sizeof(CNetworkAdapter) adapters: 0 and the array
// filled. 0 and needed 0 when the PC has no adapter to list.
DWORD EnumNetworkAdapters(CNetworkAdapter* adapters, DWORD size, DWORD* needed);
