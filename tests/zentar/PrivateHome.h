// A private home for a test program, made before anything looks for the
// program's folders: HOME and the settings and documents folders point into
// a fresh folder under /tmp, whose shared documents folder exists and is
// writable by its owner only. Removed with everything in it at the end.
#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct PrivateHome {
    std::string dir, shared;
    // name: the start of the folder's name.
    explicit PrivateHome(const std::string& name) {
        std::string pattern = "/tmp/" + name + "XXXXXX";
        dir = mkdtemp(pattern.data());
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (dir + "/Documents").c_str(), 1);
        shared = dir + "/Documents/Coldmere/Caldris Pro/";
        std::filesystem::create_directories(shared);
        for (std::string p = shared; p.size() > dir.size(); p = p.substr(0, p.find_last_of('/', p.size() - 2) + 1))
            ::chmod(p.c_str(), 0755);
    }
    ~PrivateHome() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;
};
