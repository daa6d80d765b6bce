// One ICMP echo request and its reply over an ICMP socket: first an
// unprivileged datagram socket (allowed by the kernel's ping_group_range),
// then a raw socket (needs the raw-socket capability). When neither can be
// opened the echo is reported as unavailable and callers fall back to what
// they can do without it.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

enum class IcmpEchoResult {
    Reply,        // one matching reply arrived
    Timeout,      // nothing (or nothing matching) within the time-out
    BadReply,     // a reply whose data differs from what was sent
    Unreachable,  // an ICMP error came back or the address cannot be used
    Unavailable,  // no ICMP socket can be opened on this machine
};

struct IcmpEchoReply {
    uint32_t address = 0;      // replying address, host byte order
    uint32_t roundTripMs = 0;
};

// Sends `size` bytes of 0x45 to the IPv4 address (host byte order) with the
// given time to live and waits up to timeoutMs for the echo.
IcmpEchoResult IcmpEcho(uint32_t address, int ttl, unsigned timeoutMs, unsigned size, IcmpEchoReply* reply);

// True when an ICMP socket of either kind can be opened here.
bool IcmpEchoAvailable();

}  // namespace plat
