/*
 * Turns the system's list of interface addresses into one entry per adapter and hands it out by
 * the two-call pattern: ask for the size, then pass an array. Each call reads the list anew, so
 * the size may have changed in between.
 */
#include "platform/netadapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace {

// getifaddrs gives one entry per address, so an adapter with two IPv4 addresses turns up twice and
// is merged by name. A failure gives an empty list.
std::vector<CNetworkAdapter> ListAdapters() {
    std::vector<CNetworkAdapter> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if ((i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        const std::string name = i->ifa_name ? i->ifa_name : "";
        auto it = std::find_if(out.begin(), out.end(), [&](const CNetworkAdapter& a) { return a.m_name == name; });
        if (it == out.end()) {
            out.emplace_back();
            out.back().m_name = name;
            it = out.end() - 1;
        }
        it->m_ips.push_back(text);
    }
    freeifaddrs(list);
    return out;
}

}  // namespace

std::string CNetworkAdapter::GetIpAddr(int index) const {
    return index >= 0 && index < static_cast<int>(m_ips.size()) ? m_ips[static_cast<size_t>(index)] : std::string();
}

DWORD EnumNetworkAdapters(CNetworkAdapter* adapters, DWORD size, DWORD* needed) {
    const std::vector<CNetworkAdapter> found = ListAdapters();
    const DWORD bytes = static_cast<DWORD>(found.size() * sizeof(CNetworkAdapter));
    if (needed) *needed = bytes;
    // Comes before the array check, so a null array is fine when nothing was found.
    if (found.empty()) return 0;
    if (!adapters || size < bytes) return ERROR_INSUFFICIENT_BUFFER_ADAPTERS;
    // Assigns to existing objects: the array must hold constructed adapters, not raw bytes.
    std::copy(found.begin(), found.end(), adapters);
    return 0;
}
