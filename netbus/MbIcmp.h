// ICMP echo and ARP-table access of the IP scanners: one object per process.
#pragma once
#include "platform/wintypes.h"

#include <string>

struct MbIcmpEchoReply {
    DWORD address = 0;  // replying address, host byte order
    DWORD roundTripMs = 0;
};

class MbIcmp {
public:
    MbIcmp() = default;
    ~MbIcmp() = default;

    // TRUE when exactly one echo came back with `size` bytes of 0x45. The
    // host is a dotted IPv4 address or a name (its first IPv4 address).
    static BOOL Ping(const char* host, MbIcmpEchoReply* reply, int ttl, DWORD timeoutMs, int size);
    // TRUE when this process can send ICMP echoes (checked once).
    static BOOL _LoadIcmp();
    // Looks for the address in the system's ARP table. The table is never
    // changed from here: the entry is left in place and FALSE is returned for
    // an address that is listed; TRUE when the table is empty.
    static BOOL DeleteArpEntry(const char* address);
};

// The process-wide object.
extern MbIcmp gMbIcmp;
