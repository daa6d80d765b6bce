/*
 * Sends ICMP echoes and looks addresses up in the system's ARP table, both through the plat layer.
 * Ping first asks _LoadIcmp whether echoes can be sent at all, then resolves the host, sends one
 * request and copies the answer out.
 */
#include "netbus/MbIcmp.h"

#include "platform/arptable.h"
#include "platform/icmpecho.h"
#include "trace/tqlTraceDlg.h"

#include <arpa/inet.h>
#include <cerrno>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>

MbIcmp gMbIcmp;

namespace {
constexpr int kErrorBadReply = 59;
}

BOOL MbIcmp::_LoadIcmp() {
    static std::once_flag once;
    static BOOL available = FALSE;
    // call_once makes concurrent first callers wait for the check to finish, so none of them reads
    // the flag too early.
    std::call_once(once, [] { available = plat::IcmpEchoAvailable() ? TRUE : FALSE; });
    return available;
}

BOOL MbIcmp::Ping(const char* host, MbIcmpEchoReply* reply, int ttl, DWORD timeoutMs, int size) {
    if (!_LoadIcmp() || !host || size < 0) return FALSE;
    in_addr parsed{};
    uint32_t address = 0;
    if (inet_pton(AF_INET, host, &parsed) == 1) {
        address = ntohl(parsed.s_addr);
    } else {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* result = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return FALSE;
        address = ntohl(reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
        freeaddrinfo(result);
    }
    plat::IcmpEchoReply r;
    const plat::IcmpEchoResult res = plat::IcmpEcho(address, ttl, timeoutMs, static_cast<unsigned>(size), &r);
    // Among the failures that return FALSE, errno is set here for a bad reply alone.
    if (res == plat::IcmpEchoResult::BadReply) errno = kErrorBadReply;
    if (res != plat::IcmpEchoResult::Reply) return FALSE;
    if (reply) {
        reply->address = r.address;
        reply->roundTripMs = r.roundTripMs;
    }
    return TRUE;
}

BOOL MbIcmp::DeleteArpEntry(const char* address) {
    std::vector<plat::ArpEntry> table;
    if (!plat::ReadArpTable(table)) return FALSE;
    if (table.empty()) return TRUE;
    for (const auto& e : table) {
        if (address && e.ipAddress == address) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN,
                                           "[MbIcmp::DeleteArpEntry] %s is in the ARP table (%s); left in place",
                                           address, e.hwAddress.c_str());
            return FALSE;
        }
    }
    return FALSE;
}
