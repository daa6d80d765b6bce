// A private HOME with the program's shared folder, so the INI file and the
// default motor files live in a temporary folder of this test.
#pragma once
#include "platform/profile.h"
#include "trace/Utils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dltest {

class HomeEnv {
public:
    HomeEnv() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "drivelink-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        m_dir = mkdtemp(buf.data());
        setenv("HOME", m_dir.c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        m_home = m_dir + "/Documents/Coldmere/Caldris Pro";
        std::filesystem::create_directories(m_home);
        GetINIFileName(m_ini);
    }
    ~HomeEnv() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    void Set(const char* section, const char* key, const std::string& value) {
        WritePrivateProfileString(section, key, value.c_str(), m_ini.c_str());
    }
    std::string File(const std::string& name) const { return m_home + "/" + name; }
    const std::string& Ini() const { return m_ini; }

private:
    std::string m_dir, m_home, m_ini;
};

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
