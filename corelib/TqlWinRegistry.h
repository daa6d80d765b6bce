// The per-user settings kept under
// HKEY_CURRENT_USER\SOFTWARE\Coldmere\<application name>\<sub-key path>:
// user levels, the program editor's switches and its syntax-colouring set.
// Typed reads and writes on an open key, quick one-call reads and writes,
// and routines that write the whole default set. Every write reports
// whether the value was stored.
#pragma once
#include "platform/settings.h"
#include "platform/wintypes.h"

#include <string>
#include <type_traits>

// User levels (nested bit masks) and their stored codes 0, 1, 2, 3, 4.
enum EnumUserLevel : int {
    USER_LEVEL_NONE = 0,
    USER_LEVEL_EASY = 8,        // "Easy Mode"
    USER_LEVEL_DETAILED = 12,   // "Detailed Mode"
    USER_LEVEL_TOO_MUCH = 14,   // "Too Much Mode"
    USER_LEVEL_SYSTEM = 15,     // "System Mode"
};

class TqlWinRegistry {
public:
    TqlWinRegistry();
    explicit TqlWinRegistry(const char* subKeyPath);  // opened for reading
    TqlWinRegistry(const TqlWinRegistry& other);
    TqlWinRegistry& operator=(const TqlWinRegistry& other);
    virtual ~TqlWinRegistry();

    BOOL Open(const char* subKeyPath, BOOL readOnly);
    BOOL Close();
    BOOL IsOpen() const { return m_bOpen; }

    BOOL Write(const char* name, const char* text);
    BOOL Write(const char* name, unsigned char v);
    BOOL Write(const char* name, short v);
    BOOL Write(const char* name, unsigned short v);
    BOOL Write(const char* name, int v);
    BOOL Write(const char* name, unsigned int v);
    BOOL Write(const char* name, long v);
    BOOL Write(const char* name, unsigned long v);
    BOOL Write(const char* name, float v);
    BOOL Write(const char* name, double v);

    BOOL Read(const char* name, long& v);
    BOOL Read(const char* name, unsigned long& v);
    BOOL Read(const char* name, int& v);
    BOOL Read(const char* name, unsigned int& v);
    BOOL Read(const char* name, short& v);
    BOOL Read(const char* name, unsigned short& v);
    BOOL Read(const char* name, unsigned char& v);
    BOOL Read(const char* name, float& v);
    BOOL Read(const char* name, double& v);
    BOOL Read(const char* name, std::string& v);
    BOOL Read(const char* name, char* buffer, DWORD size);

    // Open for writing (creating missing keys), write, close. An int is
    // stored as 1 for any non-zero value (the editor's switches).
    BOOL QuickWrite(const char* subKeyPath, const char* name, const char* text);
    BOOL QuickWrite(const char* subKeyPath, const char* name, unsigned char v);
    BOOL QuickWrite(const char* subKeyPath, const char* name, short v);
    BOOL QuickWrite(const char* subKeyPath, const char* name, unsigned short v);
    BOOL QuickWrite(const char* subKeyPath, const char* name, int v);
    BOOL QuickWrite(const char* subKeyPath, const char* name, unsigned int v);
    BOOL QuickWrite(const char* subKeyPath, const char* name, long v);
    BOOL QuickWrite(const char* subKeyPath, const char* name, unsigned long v);
    BOOL QuickWrite(const char* subKeyPath, const char* name, float v);
    BOOL QuickWrite(const char* subKeyPath, const char* name, double v);
    // Open for reading, read, close; 0 (value untouched) when missing.
    template <typename T>
    BOOL QuickRead(const char* subKeyPath, const char* name, T& v) {
        TqlWinRegistry reg;
        if (!reg.Open(subKeyPath, TRUE)) return FALSE;
        BOOL ok = reg.Read(name, v);
        reg.Close();
        return ok;
    }
    BOOL QuickRead(const char* subKeyPath, const char* name, char* buffer, DWORD size);

    EnumUserLevel GetUserLevel(const char* valueName);
    // The stored level, never above the user's maximum ("MaxLevel"): the
    // level that is applied, where GetUserLevel gives the one stored.
    EnumUserLevel GetAppliedUserLevel(const char* valueName);
    // Returns whether the level was stored.
    BOOL SetUserLevel(const char* valueName, EnumUserLevel level);

    BOOL SetZentarDefaults(const char* subKeyPath, EnumUserLevel maxLevel, int enQuestioning,
                           EnumUserLevel progLevel, EnumUserLevel assignmentLevel, EnumUserLevel modbusLevel,
                           EnumUserLevel deviceNetLevel, EnumUserLevel watchLevel, int enFloatingEditBoxes,
                           int enInstanceSelectionBoxes, int enAutoIndent, int enAutoComment,
                           int enShowProgramFunctionsDragTree, int enPrgTextFiles, int enQualTestFiles);
    BOOL ResetZentarDefaults();
    BOOL CallSetZentarDefaultsWithCurrentRegistryValues();

    void SetRegistrySyntaxColoringNames();
    BOOL SetSyntaxColoring(const std::string& section, const std::string& keywords, int chroma,
                           const std::string& extraWordChars, const std::string& comment, const std::string& keyword,
                           const std::string& quote, const std::string& squote, const std::string& defaultText,
                           const std::string& background, const std::string& commentStart1,
                           const std::string& commentEnd1, const std::string& commentStart2,
                           const std::string& commentEnd2, int caseSetting, int tabSize, int showTabs,
                           const std::string& extraDblClickChars);
    BOOL ResetSyntaxColoringRegistryValues();
    BOOL CallSetSyntaxColoringWithCurrentRegistryValues();

    // The profile section of the colouring set.
    static constexpr const char* kEditorSection = "Editor\\Zentar Files";

    // Value names of the colouring set, in order.
    std::string m_strKeywords, m_strChroma, m_strExtraWordChars, m_strComment, m_strKeyword, m_strQuote,
        m_strSQuote, m_strDefaultText, m_strBackground, m_strCommentStart1, m_strCommentEnd1, m_strCommentStart2,
        m_strCommentEnd2, m_strCase, m_strTabSize, m_strShowTabs, m_strExtraDblClickChars;

private:
    BOOL WriteDword(const char* name, DWORD v);
    BOOL ReadDword(const char* name, DWORD& v);
    // A stored 32-bit value cut to T's width (signed types take its two's complement).
    template <typename T>
    BOOL ReadNarrowed(const char* name, T& v) {
        DWORD d;
        if (!ReadDword(name, d)) return FALSE;
        v = static_cast<T>(static_cast<std::make_unsigned_t<T>>(d));
        return TRUE;
    }
    BOOL WriteString(const char* name, const std::string& text);
    BOOL ReadString(const char* name, std::string& text, DWORD maxBytes);
    template <typename T>
    BOOL QuickWriteT(const char* subKeyPath, const char* name, T v) {
        TqlWinRegistry reg;
        if (!reg.Open(subKeyPath, FALSE)) return FALSE;
        BOOL ok = reg.Write(name, v);
        reg.Close();
        return ok;
    }

    HKEY m_hKey = nullptr;
    int m_bOpen = 0;
    std::string m_strOpenPath;  // what a copy opens again
    BOOL m_bReadOnly = TRUE;
};
