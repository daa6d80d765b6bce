/*
 * Parses the kernel's whitespace-separated neighbour table, dropping the heading and keeping a row
 * only when all six columns are present and both numbers parse.
 */
#include "platform/arptable.h"

#include <fstream>
#include <sstream>

namespace plat {

bool ReadArpTable(std::vector<ArpEntry>& out, const std::string& path) {
    out.clear();
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {  // "IP address  HW type  Flags  HW address  Mask  Device"
            header = false;
            continue;
        }
        std::istringstream fields(line);
        ArpEntry e;
        std::string hwType, flags, mask;
        if (!(fields >> e.ipAddress >> hwType >> flags >> e.hwAddress >> mask >> e.device)) continue;
        try {
            // Base 0 takes the radix from the prefix, so "0x2" gives 2; text that is not a number
            // throws and drops the row.
            e.hwType = static_cast<unsigned>(std::stoul(hwType, nullptr, 0));
            e.flags = static_cast<unsigned>(std::stoul(flags, nullptr, 0));
        } catch (...) {
            continue;
        }
        out.push_back(std::move(e));
    }
    return true;
}

}  // namespace plat
