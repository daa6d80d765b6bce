#include "platform/folders.h"

#include <cstdlib>
#include <filesystem>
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

std::string ProgramFolder() {
    std::string p = ModuleFileName();
    if (p.empty()) return {};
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
    return FolderExists(path);
}

}  // namespace plat
