// Small helpers of the drive-link tests: a private temporary folder and
// running a helper program.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dltest {

// Gives a test a folder of its own that disappears with the object, plus whole-file binary read
// and write and a way to run a shell command.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "drivelink-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated
        // copy.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        // On failure the path stays empty, and the destructor then removes nothing.
        if (mkdtemp(buf.data())) m_path = buf.data();
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    // A copy would delete the same folder twice.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::vector<unsigned char>& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs a shell command; its exit status.
inline int Run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace dltest
