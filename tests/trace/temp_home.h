// A private HOME for one test: the shared documents folder lives under it.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Points HOME at a fresh directory under /tmp and clears the XDG variables that could lead
// elsewhere; the directory is removed with the object. WriteIni needs the shared folder, so it
// works only if that folder was created.
class TempHome {
public:
    explicit TempHome(bool withSharedFolder = true) {
        char tmpl[] = "/tmp/caldx_trace_XXXXXX";
        m_root = mkdtemp(tmpl);
        setenv("HOME", m_root.c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        unsetenv("XDG_DATA_HOME");
        if (withSharedFolder) std::filesystem::create_directories(Shared());
    }
    ~TempHome() {
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::string& Root() const { return m_root; }
    std::string Shared() const { return m_root + "/Documents/Coldmere/Caldris Pro"; }
    std::string Ini() const { return Shared() + "/tql_kor3.ini"; }
    void WriteIni(const std::string& text) const { std::ofstream(Ini(), std::ios::binary) << text; }

private:
    std::string m_root;
};

// A file that can't be opened reads as empty.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
