// Waiting for files that another process creates (the links of a socat pty
// pair): an inotify watch on their folder wakes the wait as entries appear.
#pragma once
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace nbtest {

// True once every path exists; false if that has not happened within the
// limit. All paths are in one folder.
inline bool WaitForPaths(const std::vector<std::string>& paths, std::chrono::milliseconds limit) {
    auto allThere = [&] {
        struct stat st {};
        for (const auto& p : paths)
            if (::stat(p.c_str(), &st) != 0) return false;
        return true;
    };
    if (paths.empty() || allThere()) return true;
    const std::string& first = paths.front();
    const auto slash = first.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : first.substr(0, slash));
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) return false;
    bool found = false;
    if (::inotify_add_watch(fd, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB) >= 0) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (allThere()) {  // checked after the watch is set: nothing is missed
                found = true;
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) < 0) break;
            char events[4096];
            while (::read(fd, events, sizeof events) > 0) {
            }
        }
    }
    ::close(fd);
    return found;
}

}  // namespace nbtest
