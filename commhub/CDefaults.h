// The communications settings in the program's INI file. Nothing is cached:
// each read sees the file as it is now, so objects are made for one or two
// reads and dropped.
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

#include <string>

class CDefaults : public CObject {
    CALDX_DECLARE_DYNAMIC(CDefaults)

public:
    CDefaults();
    ~CDefaults() override = default;

    // [Serial] Port; -1 when not set.
    int16_t GetSerialPort() const;
    BOOL SetSerialPort(int16_t port) const;
    // [Serial] Baud Rate; -1 when not set.
    int32_t GetBaudRate() const;
    BOOL SetBaudRate(int32_t baud) const;
    // [Serial] Trace: any non-zero value is on.
    BOOL GetTraceOption() const;
    int16_t GetMinNode() const;
    // [Modbus] MaxNode: the highest device address searched (at most 247).
    int16_t GetMaxNode() const;
    BOOL SetMaxNode(int16_t node) const;
    BOOL GetFlashVerifyOption() const;
    std::string GetMenuWatchID() const;
    BOOL SetMenuWatchID(const std::string& id) const;

    // The [Commhub] integer keys of the server.
    int GetCommhubInt(const char* key, int defaultValue) const;
    BOOL SetCommhubInt(const char* key, int value) const;

    const std::string& IniPath() const { return m_strIniFile; }

private:
    // The key's text (at most 19 characters) read as a decimal number.
    long ReadNumber(const char* section, const char* key, const char* defaultValue) const;
    BOOL WriteText(const char* section, const char* key, const std::string& value) const;

    std::string m_strIniFile;
};
