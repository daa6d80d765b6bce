// Files of a fuzz target: inputs go through real files because the readers
// under test take paths. Everything lives in one private folder of the
// process (under $TMPDIR), which becomes the process's home as well, so that
// no target reads or writes the settings of the user who runs it.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz {

// The private folder, made (and set as HOME and the XDG folders) on first use
// and removed when the process ends.
inline const std::string& Folder() {
    // Kept to the end of the process: the exit handler below still needs it.
    static const std::string* folder = new std::string([] {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/caldx_fuzz_XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) std::abort();
        std::string dir = buf.data();
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (dir + "/Documents").c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
        return dir;
    }());
    return *folder;
}

inline std::string Path(const std::string& name) { return Folder() + "/" + name; }

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace fuzz
