// The machine's IPv4 neighbour (ARP) table, read from /proc/net/arp.
// The table is only read: nothing here adds, changes or deletes an entry.
#pragma once
#include <string>
#include <vector>

namespace plat {

struct ArpEntry {
    std::string ipAddress;   // dotted IPv4 text as the kernel lists it
    unsigned hwType = 0;
    unsigned flags = 0;
    std::string hwAddress;   // "aa:bb:cc:dd:ee:ff"
    std::string device;
};

// Reads the table from `path` (the kernel's file by default). Returns false
// when the file cannot be read; malformed lines are skipped.
bool ReadArpTable(std::vector<ArpEntry>& out, const std::string& path = "/proc/net/arp");

}  // namespace plat
