#include "trace/Utils.h"

#include "platform/folders.h"
#include "platform/profile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
std::string g_homeCache;
short g_serializeRev = 0;
}  // namespace

int GetUserHomeDir(std::string& out, const std::string& fallback) {
    if (g_homeCache.empty()) {
        std::string docs = plat::CommonDocumentsFolder(true);
        if (!docs.empty()) {
            std::string home = docs + "/Coldmere/Caldris Pro";
            if (plat::FolderExists(home)) g_homeCache = home + "/";
        }
    }
    out = g_homeCache.empty() ? fallback : g_homeCache;
    return 1;
}

int GetExePath(std::string& out) {
    std::string p = plat::ProgramFolder();
    if (p.empty()) return 0;
    out = p;
    return 1;
}

int GetUserHomeDir_DefaultToExe(std::string& out) {
    std::string exe;
    GetExePath(exe);
    return GetUserHomeDir(out, exe);
}

int GetINIFileName(std::string& out) {
    out = "TQL_KOR3.INI";
    GetUserHomeDir_DefaultToExe(out);
    out += "tql_kor3.ini";
    return 1;
}

int GetIRevsINIFileName(std::string& out) {
    out = "TQL_IREVS.INI";
    std::string exe;
    if (!GetExePath(exe)) return 0;
    out = exe + "tql_irevs.ini";
    return 1;
}

BOOL WritePrivateProfileInt(const char* section, const char* key, int value, const char* file) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%i", value);
    return WritePrivateProfileString(section, key, buf, file);
}

BOOL WritePrivateProfileLong(const char* section, const char* key, int32_t value, const char* file) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(value)));
    return WritePrivateProfileString(section, key, buf, file);
}

BOOL WritePrivateProfileDouble(const char* section, const char* key, double value, const char* file) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%f", value);
    return WritePrivateProfileString(section, key, buf, file);
}

int32_t GetPrivateProfileLong(const char* section, const char* key, int32_t defaultValue, const char* file) {
    char def[32], buf[31];
    std::snprintf(def, sizeof def, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(defaultValue)));
    if (GetPrivateProfileString(section, key, def, buf, sizeof buf, file) == 0) return defaultValue;
    long long v = std::strtoll(buf, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

double GetPrivateProfileDouble(const char* section, const char* key, double defaultValue, const char* file) {
    char def[512], buf[31];
    std::snprintf(def, sizeof def, "%f", defaultValue);
    if (GetPrivateProfileString(section, key, def, buf, sizeof buf, file) == 0) return defaultValue;
    return std::strtod(buf, nullptr);
}

void GetPrivateProfileCString(const char* section, const char* key, const char* defaultValue, std::string& out,
                              const char* file) {
    char buf[100];
    GetPrivateProfileString(section, key, defaultValue ? defaultValue : "", buf, sizeof buf, file);
    out = buf;
}

uint16_t GetPrivateProfileUINT16(const char* section, const char* key, uint16_t defaultValue, const char* file) {
    char def[16], buf[31];
    std::snprintf(def, sizeof def, "%u", static_cast<unsigned>(defaultValue));
    if (GetPrivateProfileString(section, key, def, buf, sizeof buf, file) == 0) return defaultValue;
    const char* p = buf;
    while (*p == ' ') ++p;
    uint16_t v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return defaultValue;
        v = static_cast<uint16_t>(v * 10 + (*p - '0'));
    }
    return v;
}

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t Swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
uint32_t Swap1632(uint32_t v) { return (v >> 16) | (v << 16); }

DWORD GetSystemTick() {
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

short SetSerializeRev(short rev) { return g_serializeRev = rev; }
short GetSerializeRev() { return g_serializeRev; }

void GetTimeDate(std::string& out) {
    static const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const char* day = (tm.tm_wday >= 0 && tm.tm_wday < 7) ? days[tm.tm_wday] : "Error";
    const char* month = (tm.tm_mon >= 0 && tm.tm_mon < 12) ? months[tm.tm_mon] : "Error";
    int hour = tm.tm_hour % 12;
    if (hour == 0) hour = 12;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s;  %s %i; %i at %i:%02i:%02i %s", day, month, tm.tm_mday, tm.tm_year + 1900,
                  hour, tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
    out = buf;
}

int GetInfo(const char*, const char*, std::string& out) {
    out = "NA";
    return 0;
}
