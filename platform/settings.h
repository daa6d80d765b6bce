// The per-user settings store in place of the Windows registry's user key.
// Keys form a tree of "\"-separated names (compared without regard to case,
// as the original's keys are); each key holds named values of type REG_SZ,
// REG_DWORD or REG_BINARY. The whole tree is kept in one text file under
// plat::ConfigFolder() ("caldris/HKEY_CURRENT_USER.reg") and every change is
// written to it at once, atomically, under a file lock, so several processes
// may share it; changes made together may be gathered into one write
// (plat::SettingsBatch). Every operation returns the real outcome
// (ERROR_SUCCESS or an error code); inside a batch a change's writing is
// reported by the batch's end.
#pragma once
#include "platform/wintypes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SettingsKey;
using HKEY = SettingsKey*;

extern const HKEY HKEY_CURRENT_USER;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_READ_FAULT = 30;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

// Opens an existing key below parent (subKey may hold several components).
LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD options, DWORD access, HKEY* out);
// Opens or creates (with every missing component) a key for reading and writing.
LONG RegCreateKey(HKEY parent, const char* subKey, HKEY* out);
LONG RegCloseKey(HKEY key);
// REG_SZ data is stored up to its first 0 byte; REG_DWORD needs 4 bytes.
LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// With data null only the type and size are returned. A buffer that is too
// small gives ERROR_MORE_DATA and the size needed. REG_SZ comes with its 0.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegDeleteValue(HKEY key, const char* name);

namespace plat {

// Gathers the changes this thread makes to the store while it lasts and
// writes them at its end in one replacement of the file, none when they leave
// the file as it is; a crash before then leaves the file as it was. From its
// start to its end it holds the store's locks: other threads and programs
// using the store wait, they never see a part of its changes, and none of
// theirs comes between its reads and its writes. So nothing that waits on
// them may run inside one (a message box, a dialog, a device command's wait).
// Reads inside see its changes. A batch begun inside another joins it; the
// outer one writes. It ends on the thread that began it.
class SettingsBatch {
public:
    SettingsBatch();
    ~SettingsBatch();  // ends it as Commit does
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
    // Ends the batch and writes its changes; false when the file could not be
    // written (it is then as it was, and the batch's changes are lost).
    bool Commit();

private:
    bool m_began = false;
};

// Full path of the file that holds the store.
std::string SettingsFilePath();

// The running application's name (the original's module name); by default
// the program file's name without its extension.
std::string ApplicationName();
void SetApplicationName(const std::string& name);

// The application profile: values under
// HKEY_CURRENT_USER\Software\<registry key>\<application name>\<section>.
// Without a registry key the profile is unavailable: reads give the
// default, writes fail.
void SetRegistryKey(const std::string& company);
std::string RegistryKey();
UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
std::string GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
BOOL WriteProfileInt(const char* section, const char* entry, int value);
// A null value removes the entry.
BOOL WriteProfileString(const char* section, const char* entry, const char* value);
// Several entries of one section at once, in one replacement of the store's
// file, which WriteProfileString would replace once for each; an entry
// without a value is removed.
BOOL WriteProfileStrings(const char* section,
                         const std::vector<std::pair<std::string, std::optional<std::string>>>& entries);

}  // namespace plat
