// The user's connection settings ([Serial] Port, [TCP] IP and [TCP]
// DeviceType of the INI file) as they were when the scope began, put back
// when it ends. A command that works through devices the user picked in a
// list (Secure Download) hands each device to its document in memory; the
// downloads it runs remember the path they used, and this keeps that
// remembering from overwriting the user's own choices.
#pragma once
#include "platform/profile.h"
#include "trace/Utils.h"

#include <string>
#include <utility>
#include <vector>

class PathSettingsKept {
public:
    PathSettingsKept() {
        GetINIFileName(m_ini);
        for (const auto& [section, key] : kKeys)
            m_kept.push_back({section, key, plat::ProfileHasKey(section, key, m_ini),
                              plat::ProfileString(section, key, "", m_ini)});
    }
    ~PathSettingsKept() {
        for (const Kept& k : m_kept) {
            const bool present = plat::ProfileHasKey(k.section, k.key, m_ini);
            if (k.present && (!present || plat::ProfileString(k.section, k.key, "", m_ini) != k.value))
                WritePrivateProfileString(k.section, k.key, k.value.c_str(), m_ini.c_str());
            else if (!k.present && present)
                WritePrivateProfileString(k.section, k.key, nullptr, m_ini.c_str());
        }
    }
    PathSettingsKept(const PathSettingsKept&) = delete;
    PathSettingsKept& operator=(const PathSettingsKept&) = delete;

private:
    static constexpr std::pair<const char*, const char*> kKeys[] = {{"Serial", "Port"}, {"TCP", "IP"}, {"TCP", "DeviceType"}};
    struct Kept {
        const char* section;
        const char* key;
        bool present;
        std::string value;
    };
    std::string m_ini;
    std::vector<Kept> m_kept;
};
