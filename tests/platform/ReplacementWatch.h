// Counts the replacements of the settings store's file, seen with inotify.
#pragma once
#include "platform/settings.h"

#include <string>

#include <sys/inotify.h>
#include <unistd.h>

// Counts the files a write puts in the store's place from the moment it is
// made: a replacement renames a new file of its own name over it (counted by
// those names, which differ: the kernel folds like events that follow each
// other unread).
class ReplacementWatch {
public:
    ReplacementWatch() {
        const std::string path = plat::SettingsFilePath();
        m_newFile = "." + path.substr(path.rfind('/') + 1) + ".new-";
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0) m_wd = ::inotify_add_watch(m_fd, path.substr(0, path.rfind('/')).c_str(), IN_MOVED_FROM);
    }
    ~ReplacementWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Ok() const { return m_fd >= 0 && m_wd >= 0; }
    // Replacements since the last call; the kernel has queued each by the
    // time the write returns.
    int Count() {
        int count = 0;
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = ::read(m_fd, buf, sizeof buf)) > 0) {
            for (char* at = buf; at < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                if (e->len && std::string(e->name).rfind(m_newFile, 0) == 0) ++count;
                at += sizeof(inotify_event) + e->len;
            }
        }
        return count;
    }

private:
    int m_fd = -1, m_wd = -1;
    std::string m_newFile;
};
