/*
 * Finds folders from the environment and program files from the loader, and makes or inspects
 * folders and log files. Failures come back as an empty string, false or -1 rather than as
 * exceptions from the file system calls. The private log path is built by creating its ordinary
 * parent first, then two folders that must each pass the ownership and mode checks.
 */
#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {

namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
}  // namespace

std::string CommonDocumentsFolder(bool create) {
    std::string dir = Env("XDG_DOCUMENTS_DIR");
    if (dir.empty()) {
        std::string home = Env("HOME");
        if (home.empty()) return {};
        dir = home + "/Documents";
    }
    if (create) CreateFolders(dir);
    return dir;
}

std::string ConfigFolder() {
    std::string dir = Env("XDG_CONFIG_HOME");
    if (!dir.empty()) return dir;
    std::string home = Env("HOME");
    return home.empty() ? std::string() : home + "/.config";
}

std::string ModuleFileName() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ModuleFileOf(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return {};
    // The program itself has no name of its own in the loader's list: dladdr
    // gives the name it was started by (no folder when found on the PATH, a
    // link's folder when started through one).
    if (!map || !map->l_name || map->l_name[0] == '\0') return ModuleFileName();
    return info.dli_fname ? std::string(info.dli_fname) : std::string();
}

std::string ProgramFolder() {
    std::string p = ModuleFileName();
    if (p.empty()) return {};
    // Keeps the slash: "/opt/x/prog" gives "/opt/x/". Without a slash, npos + 1 wraps to 0 and the
    // result is empty.
    return p.substr(0, p.find_last_of('/') + 1);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool CreateFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // The folder's presence decides, not the error code, so one that already existed counts as
    // success.
    return FolderExists(path);
}

bool CreatePrivateFolder(const std::string& path) {
    if (path.empty()) return false;
    // An existing entry is no failure yet; the checks below decide whether it can be taken.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link fails the directory test. This comes
    // before chmod, which would follow a link.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // Mode 0755 becomes 0700; the owner's own bits stay as they are.
    if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), st.st_mode & 0700) != 0) return false;
    return true;
}

std::string PrivateLogFolder() {
    std::string data = Env("XDG_DATA_HOME");
    // A relative value is passed over for HOME, as it would depend on the current directory.
    if (data.empty() || data[0] != '/') {
        const std::string home = Env("HOME");
        if (home.empty() || home[0] != '/') return {};
        data = home + "/.local/share";
    }
    if (!CreateFolders(data)) return {};
    const std::string own = data + "/caldris";
    const std::string logs = own + "/logs";
    if (!CreatePrivateFolder(own) || !CreatePrivateFolder(logs)) return {};
    return logs + "/";
}

bool OthersCanWrite(const std::string& path) {
    struct stat st {};
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    for (const std::string& p : {path, folder.empty() ? std::string(".") : folder}) {
        // A path that cannot be examined is skipped; for a file not yet created, the folder alone
        // decides.
        if (::stat(p.c_str(), &st) != 0) continue;
        if (st.st_mode & (S_IWGRP | S_IWOTH)) return true;
        if (st.st_uid != ::getuid() && st.st_uid != 0) return true;
    }
    return false;
}

int OpenPrivateLog(const std::string& path, bool append) {
    if (path.empty()) return -1;
    // O_NOFOLLOW covers just the last part of the path, and 0600 applies only when the file is
    // created.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
}

}  // namespace plat
