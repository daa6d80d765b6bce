/*
 * Keeps the application's settings in an INI file, with a getter and mostly a setter for each.
 * Nothing is cached in the object: a getter reads the file and falls back to a built-in default,
 * and a setter writes at once. Most go through _Int, _Flag and _Write, which use the file name
 * found by the constructor. The rectangle pair at the end takes its section from the caller and
 * looks the file name up again.
 */
#include "appframe/QdDefaults.h"

#include "platform/profile.h"
#include "trace/Utils.h"

namespace {
constexpr const char* kGeneral = "General";
constexpr const char* kApplication = "Application";
}  // namespace

QdDefaults::QdDefaults() { GetINIFileName(m_strIniFile); }

// With section, key and value all null, the Win32 call writes no setting but flushes cached
// profile data to the file.
QdDefaults::~QdDefaults() { WritePrivateProfileString(nullptr, nullptr, nullptr, m_strIniFile.c_str()); }

// The fallback is for a missing key. The cast turns the unsigned result back into a signed one, so
// a stored -1 is read as -1.
int QdDefaults::_Int(const char* section, const char* key, int fallback) const {
    return static_cast<int>(GetPrivateProfileInt(section, key, fallback, m_strIniFile.c_str()));
}

// Folds a nonzero value to 1, so callers may compare with 1. The setters store what they are
// given: a 2 in the file is read as 1.
int QdDefaults::_Flag(const char* section, const char* key, int fallback) const {
    return _Int(section, key, fallback) != 0 ? 1 : 0;
}

BOOL QdDefaults::_Write(const char* section, const char* key, int value) {
    return WritePrivateProfileInt(section, key, value, m_strIniFile.c_str());
}

// The advanced flag wins over the stored mode. With "Advanced Tab" at 1 and "View Mode" at 0, this
// gives VIEW_ADVANCED while GetViewMode2 gives 0, and SetViewMode shows no effect here until the
// flag is off.
int QdDefaults::GetViewMode() const { return GetAdvanced() == 1 ? VIEW_ADVANCED : GetViewMode2(); }
int QdDefaults::GetViewMode2() const { return _Int(kGeneral, "View Mode", 0); }
BOOL QdDefaults::SetViewMode(VIEWMODE mode) { return _Write(kGeneral, "View Mode", mode); }
int QdDefaults::GetDMode() const { return _Flag(kGeneral, "Default Mode", 1); }
BOOL QdDefaults::SetDMode(int mode) { return _Write(kGeneral, "Default Mode", mode); }
int QdDefaults::GetAutoSave() const { return _Flag(kGeneral, "Auto Save", 1); }
BOOL QdDefaults::SetAutoSave(int on) { return _Write(kGeneral, "Auto Save", on); }
// Read as a flag, so a position stored as 3 comes back as 1. A null out is ignored.
void QdDefaults::GetWatchWindowPosition(int* out) const {
    if (out) *out = _Flag(kGeneral, "Watch Window", 1);
}
// Returns an HRESULT, unlike the other setters: S_OK is 0, so the result must not be tested as a
// BOOL.
HRESULT QdDefaults::SetWatchWindowPosition(int position) {
    return _Write(kGeneral, "Watch Window", position) ? S_OK : E_FAIL;
}
int QdDefaults::GetReboot() const { return _Flag(kGeneral, "Reboot after Download", 0); }
BOOL QdDefaults::SetReboot(int on) { return _Write(kGeneral, "Reboot after Download", on); }
int QdDefaults::GetReconnect() const { return _Flag(kGeneral, "Reconnect after Reboot", 1); }
BOOL QdDefaults::SetReconnect(int on) { return _Write(kGeneral, "Reconnect after Reboot", on); }
int QdDefaults::GetAdvanced() const { return _Flag(kGeneral, "Advanced Tab", 0); }
BOOL QdDefaults::SetAdvanced(int on) { return _Write(kGeneral, "Advanced Tab", on); }
// Read as a plain number, not a flag, because the default is 2.
int QdDefaults::GetWatchWindowMode() const { return _Int(kGeneral, "Watch Window Mode", 2); }
BOOL QdDefaults::SetWatchWindowMode(int mode) { return _Write(kGeneral, "Watch Window Mode", mode); }
int QdDefaults::GetShowInterfaceRev() const { return _Flag(kGeneral, "ShowInterfaceRev", 0); }
int QdDefaults::GetDebugMode() const { return _Flag(kGeneral, "DebugMode", 0); }
int QdDefaults::GetShowGraph() const { return _Flag(kGeneral, "ShowGraph", 0); }
int QdDefaults::GetAllowActiveLowInputs() const { return _Flag(kGeneral, "AllowActiveLowInputs", 0); }
int QdDefaults::GetAppMode() const { return _Int(kApplication, "Mode", 0); }
BOOL QdDefaults::SetAppMode(APPMODE mode) { return _Write(kApplication, "Mode", mode); }

// 0 stands for "not set": a missing key and a stored 0 both give fallback, so SetShowCmnd(0) in
// effect clears the setting.
int QdDefaults::GetShowCmnd(int fallback) const {
    const int show = _Int(kApplication, "Show", 0);
    return show != 0 ? show : fallback;
}

BOOL QdDefaults::SetShowCmnd(int show) { return _Write(kApplication, "Show", show); }

// With nothing stored, the four values come back 0, an empty rectangle that the caller has to
// recognise.
void QdDefaults::GetWindowPosition(int& ulx, int& uly, int& lrx, int& lry) const {
    ulx = _Int(kApplication, "WindowPositionULX", 0);
    uly = _Int(kApplication, "WindowPositionULY", 0);
    lrx = _Int(kApplication, "WindowPositionLRX", 0);
    lry = _Int(kApplication, "WindowPositionLRY", 0);
}

BOOL QdDefaults::SetWindowPosition(int ulx, int uly, int lrx, int lry) {
    // The four corners in one replace of the file, not one for each.
    return plat::WriteProfileStrings(kApplication,
                                     {{"WindowPositionULX", std::to_string(ulx)},
                                      {"WindowPositionULY", std::to_string(uly)},
                                      {"WindowPositionLRX", std::to_string(lrx)},
                                      {"WindowPositionLRY", std::to_string(lry)}},
                                     m_strIniFile.c_str());
}

int QdDefaults::GetUserUnitQues() const { return _Int("User Unit Ques", "User Unit Ques", 0); }
BOOL QdDefaults::SetUserUnitQues(int value) { return _Write("User Unit Ques", "User Unit Ques", value); }

// Each side falls back on its own: with only left stored as 10 and defaults of 0, 0, 300, 200, the
// result is 10, 0, 300, 200.
void QdDefaults::GetPositionInINI(const std::string& section, const CRect& defaults, CRect& out) const {
    std::string ini;
    GetINIFileName(ini);
    out.left = GetPrivateProfileLong(section.c_str(), "left", defaults.left, ini.c_str());
    out.top = GetPrivateProfileLong(section.c_str(), "top", defaults.top, ini.c_str());
    out.right = GetPrivateProfileLong(section.c_str(), "right", defaults.right, ini.c_str());
    out.bottom = GetPrivateProfileLong(section.c_str(), "bottom", defaults.bottom, ini.c_str());
}

BOOL QdDefaults::SavePositionInINI(const std::string& section, const CRect& rect) {
    std::string ini;
    GetINIFileName(ini);
    // The writes stop at the first failure. If top fails, the new left is already in the file
    // beside the old right and bottom, so FALSE does not mean that nothing changed.
    return WritePrivateProfileLong(section.c_str(), "left", rect.left, ini.c_str()) &&
                   WritePrivateProfileLong(section.c_str(), "top", rect.top, ini.c_str()) &&
                   WritePrivateProfileLong(section.c_str(), "right", rect.right, ini.c_str()) &&
                   WritePrivateProfileLong(section.c_str(), "bottom", rect.bottom, ini.c_str())
               ? TRUE
               : FALSE;
}
