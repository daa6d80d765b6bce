/*
 * Merges two sources of port numbers, the environment and a sysfs directory, into one list. The
 * list is sorted first because unique drops only neighbouring repeats, such as a port found in
 * both sources. A directory that cannot be opened adds nothing.
 */
#include "platform/serialenum.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

extern char** environ;

namespace plat {

std::vector<int> ListComPorts(const std::string& sysClassTty) {
    std::vector<int> ports;
    for (char** e = environ; e && *e; ++e) {
        const char* s = *e;
        if (std::strncmp(s, "CALDX_COM", 9) != 0) continue;
        char* end = nullptr;
        const long n = std::strtol(s + 9, &end, 10);
        // "CALDX_COM7=/dev/x" gives 7; no digits, other text before the "=" or an empty value
        // passes the entry over.
        if (end != s + 9 && *end == '=' && end[1] != '\0' && n >= 1 && n <= 255) ports.push_back(static_cast<int>(n));
    }
    if (DIR* dir = ::opendir(sysClassTty.c_str())) {
        while (dirent* d = ::readdir(dir)) {
            if (std::strncmp(d->d_name, "ttyS", 4) != 0) continue;
            char* end = nullptr;
            const long n = std::strtol(d->d_name + 4, &end, 10);
            // The index is one below the COM number, so 254 is the highest that stays within 255.
            if (end == d->d_name + 4 || *end != '\0' || n < 0 || n > 254) continue;
            struct stat st {};
            const std::string device = sysClassTty + "/" + d->d_name + "/device/driver";
            if (::stat(device.c_str(), &st) == 0) ports.push_back(static_cast<int>(n) + 1);
        }
        ::closedir(dir);
    }
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

}  // namespace plat
