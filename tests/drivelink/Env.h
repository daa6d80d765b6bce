// A private HOME with the program's shared folder, so the INI file and the
// default motor files live in a temporary folder of this test.
#pragma once
#include "TestUtil.h"
#include "platform/profile.h"
#include "trace/Utils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace dltest {

class HomeEnv {
public:
    HomeEnv() {
        // The HOME and documents folder before this one come back afterwards,
        // so that later tests of the same process do not point at a removed
        // folder.
        for (const char* name : {"HOME", "XDG_DOCUMENTS_DIR"})
            if (const char* value = std::getenv(name)) m_previous.emplace_back(name, value);
            else m_previous.emplace_back(name, std::nullopt);
        setenv("HOME", m_dir.Path().c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        m_home = m_dir.Path() + "/Documents/Coldmere/Caldris Pro";
        std::filesystem::create_directories(m_home);
        GetINIFileName(m_ini);
    }
    void Set(const char* section, const char* key, const std::string& value) {
        WritePrivateProfileString(section, key, value.c_str(), m_ini.c_str());
    }
    ~HomeEnv() {
        for (const auto& [name, value] : m_previous)
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
    }
    HomeEnv(const HomeEnv&) = delete;
    HomeEnv& operator=(const HomeEnv&) = delete;
    std::string File(const std::string& name) const { return m_home + "/" + name; }
    const std::string& Ini() const { return m_ini; }
    const std::string& Path() const { return m_ini; }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_previous;
    TempDir m_dir;
    std::string m_home, m_ini;
};

// The transport tests only need the INI file.
using IniEnv = HomeEnv;

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A drive-model table in which ratings pick a first-family id (5 at 400 V,
// 5.00 A) and an id that already is a Z variant (12 at 200 V, 12.00 A).
inline void WriteModelTable(const std::string& path) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << "<?xml version=\"1.0\"?>\n<drive_list>\n"
         "  <drive PID=\"5\" model=\"B5\" volts=\"400\" amps=\"500\" peakamps=\"0\"/>\n"
         "  <drive PID=\"12\" model=\"Z12\" volts=\"200\" amps=\"1200\" peakamps=\"0\"/>\n"
         "</drive_list>\n";
}

}  // namespace dltest
