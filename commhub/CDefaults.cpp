/*
 * Reads and writes communication settings in the program's INI file. The constructor fetches the
 * file name once; the getters and setters then go to the profile functions on each call, and no
 * setting is kept in the object. Numbers mostly pass through ReadNumber as text, which is why
 * their defaults are strings.
 */
#include "commhub/CDefaults.h"

#include "platform/profile.h"
#include "trace/Utils.h"

#include <algorithm>
#include <cstdlib>

CALDX_IMPLEMENT_DYNAMIC(CDefaults, CObject)

CDefaults::CDefaults() { GetINIFileName(m_strIniFile); }

long CDefaults::ReadNumber(const char* section, const char* key, const char* defaultValue) const {
    char buffer[20] = {};
    GetPrivateProfileString(section, key, defaultValue, buffer, sizeof buffer, m_strIniFile.c_str());
    // The default stands in for a missing key, not for bad text: strtol stops at the first
    // character that does not fit, so "12x" gives 12 and "abc" gives 0.
    return std::strtol(buffer, nullptr, 10);
}

BOOL CDefaults::WriteText(const char* section, const char* key, const std::string& value) const {
    return WritePrivateProfileString(section, key, value.c_str(), m_strIniFile.c_str());
}

// A missing key reads as -1, which keeps an unset port apart from port 0.
int16_t CDefaults::GetSerialPort() const { return static_cast<int16_t>(ReadNumber("Serial", "Port", "-1")); }

BOOL CDefaults::SetSerialPort(int16_t port) const { return WriteText("Serial", "Port", std::to_string(port)); }

int32_t CDefaults::GetBaudRate() const { return static_cast<int32_t>(ReadNumber("Serial", "Baud Rate", "-1")); }

BOOL CDefaults::SetBaudRate(int32_t baud) const { return WriteText("Serial", "Baud Rate", std::to_string(baud)); }

BOOL CDefaults::GetTraceOption() const { return ReadNumber("Serial", "Trace", "0") != 0; }

int16_t CDefaults::GetMinNode() const { return static_cast<int16_t>(ReadNumber("Modbus", "MinNode", "4")); }

int16_t CDefaults::GetMaxNode() const {
    // No Modbus device has an address above 247.
    return static_cast<int16_t>(std::min<long>(ReadNumber("Modbus", "MaxNode", "4"), 247));
}

BOOL CDefaults::SetMaxNode(int16_t node) const { return WriteText("Modbus", "MaxNode", std::to_string(node)); }

BOOL CDefaults::GetFlashVerifyOption() const { return ReadNumber("Flash", "Verify", "0") != 0; }

std::string CDefaults::GetMenuWatchID() const {
    char buffer[20] = {};
    // Kept as text because the part after the dot matters: ReadNumber would turn "1.2" into 1.
    GetPrivateProfileString("MenuWatch", "ID", "0.0", buffer, sizeof buffer, m_strIniFile.c_str());
    return buffer;
}

BOOL CDefaults::SetMenuWatchID(const std::string& id) const { return WriteText("MenuWatch", "ID", id); }

// The caller supplies the default, so callers reading the same key must agree on it to see the
// same value when it is missing.
int CDefaults::GetCommhubInt(const char* key, int defaultValue) const {
    return static_cast<int>(GetPrivateProfileInt("Commhub", key, defaultValue, m_strIniFile.c_str()));
}

BOOL CDefaults::SetCommhubInt(const char* key, int value) const {
    return WritePrivateProfileInt("Commhub", key, value, m_strIniFile.c_str());
}
