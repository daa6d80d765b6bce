// The application settings that the frame and the documents keep in the
// program's INI file. Every reader and writer opens the file by name on each
// call; nothing is cached here. Integers are written as decimal text; the
// 0/1 readers answer 1 for any non-zero value.
#pragma once
#include "platform/rect.h"
#include "platform/wintypes.h"

#include <string>


class QdDefaults {
public:
    enum VIEWMODE { VIEW_NORMAL = 0, VIEW_ADVANCED = 2 };
    enum APPMODE { APP_NONE = 0, APP_NORMAL = 1 };

    QdDefaults();
    ~QdDefaults();  // flushes the INI cache
    QdDefaults(const QdDefaults&) = delete;
    QdDefaults& operator=(const QdDefaults&) = delete;

    int GetViewMode() const;   // 2 when "Advanced Tab" is set, else the raw value
    int GetViewMode2() const;  // the raw value
    BOOL SetViewMode(VIEWMODE mode);
    int GetDMode() const;
    BOOL SetDMode(int mode);
    int GetAutoSave() const;
    BOOL SetAutoSave(int on);
    void GetWatchWindowPosition(int* out) const;
    HRESULT SetWatchWindowPosition(int position);
    int GetReboot() const;
    BOOL SetReboot(int on);
    int GetReconnect() const;
    BOOL SetReconnect(int on);
    int GetAdvanced() const;
    BOOL SetAdvanced(int on);
    int GetWatchWindowMode() const;
    BOOL SetWatchWindowMode(int mode);
    int GetShowInterfaceRev() const;
    int GetDebugMode() const;
    int GetShowGraph() const;
    int GetAllowActiveLowInputs() const;
    int GetAppMode() const;
    BOOL SetAppMode(APPMODE mode);
    int GetShowCmnd(int fallback) const;  // a stored 0 also gives the fallback
    BOOL SetShowCmnd(int show);
    void GetWindowPosition(int& ulx, int& uly, int& lrx, int& lry) const;
    // Writes the four corners in order; stops at the first failing write.
    BOOL SetWindowPosition(int ulx, int uly, int lrx, int lry);
    int GetUserUnitQues() const;
    BOOL SetUserUnitQues(int value);
    // "left", "top", "right", "bottom" of a section; each missing key takes
    // the matching field of defaults.
    void GetPositionInINI(const std::string& section, const CRect& defaults, CRect& out) const;
    BOOL SavePositionInINI(const std::string& section, const CRect& rect);

    const std::string& IniFile() const { return m_strIniFile; }

private:
    int _Int(const char* section, const char* key, int fallback) const;
    int _Flag(const char* section, const char* key, int fallback) const;
    BOOL _Write(const char* section, const char* key, int value);

    std::string m_strIniFile;
};
