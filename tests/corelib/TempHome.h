// Gives a test its own HOME and XDG_CONFIG_HOME, removed afterwards.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

// Both variables are overwritten and their old values are not put back. If no directory could be
// made, m_dir stays empty and the destructor removes nothing.
class TempHome {
public:
    TempHome() {
        char tmpl[] = "/tmp/corelib_homeXXXXXX";
        char* dir = mkdtemp(tmpl);
        if (dir) m_dir = dir;
        setenv("HOME", m_dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir + "/.config").c_str(), 1);
    }
    ~TempHome() {
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
};
