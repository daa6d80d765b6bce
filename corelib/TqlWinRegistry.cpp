/*
 * Stores and fetches per-user settings below one fixed registry branch. Open walks to a key and
 * holds its handle. The typed Write and Read overloads on it narrow down to two stored forms, a
 * 32-bit number or a text, while the quick calls do the same through a temporary object and leave
 * this object's key alone. User levels travel as small codes through the quick calls. The routines
 * for whole sets gather their writes in a settings batch and report success only if each write and
 * the commit succeeded. The colouring set goes through the profile functions, so it needs no open
 * key.
 */
#include "corelib/TqlWinRegistry.h"

#include "corelib/tqlStopWatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Splits at backslashes and drops empty pieces, so "\\A\\\\B\\" gives just A and B. An empty path
// gives no pieces, which makes Open stop at the application's own key. The path must not be null;
// Open checks that before calling.
std::vector<std::string> SplitPath(const char* path) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(*p);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Translates a level into its stored code. The codes do not follow the order of the enum values:
// USER_LEVEL_NONE is 0 as a level but 4 as a code. An unlisted value also returns 0, the code of
// USER_LEVEL_EASY, so the caller has to look at known to tell the two apart.
int LevelToCode(EnumUserLevel level, bool& known) {
    known = true;
    switch (level) {
    case USER_LEVEL_EASY: return 0;
    case USER_LEVEL_DETAILED: return 1;
    case USER_LEVEL_TOO_MUCH: return 2;
    case USER_LEVEL_SYSTEM: return 3;
    case USER_LEVEL_NONE: return 4;
    default: known = false; return 0;
    }
}

// The program editor's colouring set as a fresh user gets it.
struct ColoringDefaults {
    // These values serve twice: the reset routine writes them as they are, and the rewrite routine
    // uses them as the fallback for each value that is not stored. Changing one therefore changes
    // both results.
    const char* keywords = "ZentarClr.ini";
    int chroma = 1;
    const char* extraWordChars = "#$";
    const char* comment = "0,128,0";
    const char* keyword = "0,0,255";
    const char* quote = "0,128,64";
    const char* squote = "255,0,0";
    const char* defaultText = "0,0,0";
    const char* background = "255,255,255";
    const char* commentStart1 = "'";
    const char* commentEnd1 = "";
    const char* commentStart2 = "/*";
    const char* commentEnd2 = "*/";
    int caseSetting = 0;
    int tabSize = 4;
    int showTabs = 0;
    const char* extraDblClickChars = "\\#./*?$";
    // SetSyntaxColoring has no parameter for this one, so its two callers in this class write it
    // themselves after that call.
    const char* terminatorChars = ">";
};

}  // namespace

TqlWinRegistry::TqlWinRegistry() { SetRegistrySyntaxColoringNames(); }

// A failed open is not reported here; the caller finds out through IsOpen. A key that does not
// exist is not created, since the open is for reading.
TqlWinRegistry::TqlWinRegistry(const char* subKeyPath) {
    Open(subKeyPath, TRUE);
    SetRegistrySyntaxColoringNames();
}

// The member initialisers have already made this object a closed one, so the Close inside the
// assignment finds nothing to release.
TqlWinRegistry::TqlWinRegistry(const TqlWinRegistry& other) { *this = other; }

TqlWinRegistry& TqlWinRegistry::operator=(const TqlWinRegistry& other) {
    // Without this test, assigning an object to itself would close its key and then find nothing
    // open to copy.
    if (&other == this) return *this;
    // The old key goes first, whatever follows. If other is closed, or its key can no longer be
    // opened, this object ends up closed and only IsOpen shows it.
    Close();
    // A copy opens the same key with a handle of its own, so that each
    // object closes only what it opened.
    if (other.m_bOpen) Open(other.m_strOpenPath.c_str(), other.m_bReadOnly);
    // The names are set to the standard ones, not taken from other, even if its public name
    // members were changed.
    SetRegistrySyntaxColoringNames();
    return *this;
}

TqlWinRegistry::~TqlWinRegistry() { Close(); }

BOOL TqlWinRegistry::Open(const char* subKeyPath, BOOL readOnly) {
    // A null path is refused before Close, so a key that is already open stays open. Every later
    // failure leaves the object closed.
    if (!subKeyPath) return FALSE;
    Close();
    tqlThreadSafe marker("");
    // These three levels are put before every path. "UserLevel" thus becomes four steps, the last
    // one being UserLevel below the application's key.
    std::vector<std::string> parts = {"SOFTWARE", "Coldmere", plat::ApplicationName()};
    for (std::string& p : SplitPath(subKeyPath)) parts.push_back(std::move(p));
    HKEY current = HKEY_CURRENT_USER;
    for (const std::string& part : parts) {
        HKEY child = nullptr;
        // Access is either KEY_READ or KEY_WRITE, not both, and it is asked for on each level of
        // the walk. An object meant for reading and one meant for writing are therefore opened
        // separately.
        LONG rc = RegOpenKeyEx(current, part.c_str(), 0, readOnly ? KEY_READ : KEY_WRITE, &child);
        if (rc != ERROR_SUCCESS) {
            // When writing, any failure to open leads to an attempt to create the key, so a whole
            // missing branch is built level by level. When reading, the first missing level ends
            // the walk and nothing is created.
            if (readOnly || RegCreateKey(current, part.c_str(), &child) != ERROR_SUCCESS) {
                // The handle reached so far belongs to this walk and must be released before
                // leaving. HKEY_CURRENT_USER is a predefined root that was not opened here, so it
                // is left out.
                if (current != HKEY_CURRENT_USER) RegCloseKey(current);
                m_bOpen = 0;
                return FALSE;
            }
        }
        // The parent is released as soon as its child is held, so the walk never keeps more than
        // two handles and only the last one is left for m_hKey.
        if (current != HKEY_CURRENT_USER) RegCloseKey(current);
        current = child;
    }
    m_hKey = current;
    m_bOpen = 1;
    // Recorded only after the whole path has been opened, together with the mode, because a copy
    // repeats exactly this call.
    m_strOpenPath = subKeyPath;
    m_bReadOnly = readOnly;
    return TRUE;
}

BOOL TqlWinRegistry::Close() {
    if (m_bOpen && m_hKey) RegCloseKey(m_hKey);
    // Clearing the handle and the flag makes a second Close harmless, as when the destructor runs
    // after an explicit Close.
    m_hKey = nullptr;
    m_bOpen = 0;
    return TRUE;
}

// ------------------------------------------------------------ typed access

BOOL TqlWinRegistry::WriteDword(const char* name, DWORD v) {
    if (!m_bOpen) return FALSE;
    return RegSetValueEx(m_hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

BOOL TqlWinRegistry::ReadDword(const char* name, DWORD& v) {
    if (!m_bOpen) return FALSE;
    // size goes in as the room available, four bytes, and comes back as the stored length. A
    // longer value makes the query fail and does not overrun value.
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueEx(m_hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        return FALSE;
    // Four bytes of binary data are accepted as a number too. Anything else, a text included,
    // counts as a failed read, and v keeps what the caller had in it.
    if (type != REG_DWORD && !(type == REG_BINARY && size == 4)) return FALSE;
    v = value;
    return TRUE;
}

BOOL TqlWinRegistry::WriteString(const char* name, const std::string& text) {
    if (!m_bOpen) return FALSE;
    // The length includes the terminating zero, as REG_SZ expects; hence the extra byte in the
    // size.
    return RegSetValueEx(m_hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

BOOL TqlWinRegistry::ReadString(const char* name, std::string& text, DWORD maxBytes) {
    if (!m_bOpen) return FALSE;
    DWORD type = 0, size = 0;
    // The first query passes no buffer and only learns the type and length. A value that is not
    // REG_SZ is turned down here, so a number written by WriteDword cannot be read as text.
    if (RegQueryValueEx(m_hKey, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    // The extra zero byte ends the text even if the stored data has no terminator. The second
    // query is still told the original size, so it cannot fill that byte.
    std::vector<BYTE> buf(size + 1, 0);
    if (RegQueryValueEx(m_hKey, name, nullptr, &type, buf.data(), &size) != ERROR_SUCCESS) return FALSE;
    std::string value(reinterpret_cast<const char*>(buf.data()));
    // maxBytes counts a terminator and must be at least 1: with 256 the longest result is 255
    // characters. A longer text is cut and the read still succeeds.
    if (value.size() >= maxBytes) value.resize(maxBytes - 1);
    text = value;
    return TRUE;
}

// A null text is stored as an empty one, so the value exists afterwards and is not removed.
BOOL TqlWinRegistry::Write(const char* name, const char* text) { return WriteString(name, text ? text : ""); }
BOOL TqlWinRegistry::Write(const char* name, unsigned char v) { return WriteDword(name, v); }
// Widening through int32_t keeps the sign: -1 is stored as 0xFFFFFFFF and reads back as -1 through
// short, int and long alike.
BOOL TqlWinRegistry::Write(const char* name, short v) { return WriteDword(name, static_cast<DWORD>(static_cast<int32_t>(v))); }
BOOL TqlWinRegistry::Write(const char* name, unsigned short v) { return WriteDword(name, v); }
BOOL TqlWinRegistry::Write(const char* name, int v) { return WriteDword(name, static_cast<DWORD>(v)); }
BOOL TqlWinRegistry::Write(const char* name, unsigned int v) { return WriteDword(name, v); }
BOOL TqlWinRegistry::Write(const char* name, long v) { return WriteDword(name, static_cast<DWORD>(v)); }
// Only the low 32 bits are stored. Where long has 64 bits, 4294967297 is stored as 1.
BOOL TqlWinRegistry::Write(const char* name, unsigned long v) { return WriteDword(name, static_cast<DWORD>(v)); }

BOOL TqlWinRegistry::Write(const char* name, float v) { return Write(name, static_cast<double>(v)); }

BOOL TqlWinRegistry::Write(const char* name, double v) {
    char buf[64];
    // Floating-point values are stored as text with six significant digits, so 1234567.0 becomes
    // "1.23457e+06" and reads back as 1234570. They can be read again only through the double,
    // float and text overloads or as raw bytes.
    std::snprintf(buf, sizeof buf, "%g", v);
    return WriteString(name, buf);
}

BOOL TqlWinRegistry::Read(const char* name, long& v) {
    // The value passes through a 32-bit type first. Narrowing straight to a 64-bit long would turn
    // a stored 0xFFFFFFFF into 4294967295 instead of -1.
    int32_t i;
    if (!ReadNarrowed(name, i)) return FALSE;
    v = i;  // a stored DWORD is 32 bits wide; the sign is kept
    return TRUE;
}
BOOL TqlWinRegistry::Read(const char* name, unsigned long& v) { return ReadNarrowed(name, v); }
BOOL TqlWinRegistry::Read(const char* name, int& v) { return ReadNarrowed(name, v); }
BOOL TqlWinRegistry::Read(const char* name, unsigned int& v) { return ReadNarrowed(name, v); }
BOOL TqlWinRegistry::Read(const char* name, short& v) { return ReadNarrowed(name, v); }
BOOL TqlWinRegistry::Read(const char* name, unsigned short& v) { return ReadNarrowed(name, v); }
// A number too large for the target is cut without an error: a stored 300 reads as 44 here, which
// is 300 modulo 256. The other narrow overloads behave the same way at their own widths.
BOOL TqlWinRegistry::Read(const char* name, unsigned char& v) { return ReadNarrowed(name, v); }
BOOL TqlWinRegistry::Read(const char* name, double& v) {
    std::string text;
    // At most 100 characters are looked at. A text that does not start with a number gives 0 and
    // still counts as a successful read, so TRUE means only that a text was stored.
    if (!ReadString(name, text, 101)) return FALSE;
    v = std::strtod(text.c_str(), nullptr);
    return TRUE;
}
BOOL TqlWinRegistry::Read(const char* name, float& v) {
    double d;
    if (!Read(name, d)) return FALSE;
    v = static_cast<float>(d);
    return TRUE;
}
BOOL TqlWinRegistry::Read(const char* name, std::string& v) { return ReadString(name, v, 256); }

BOOL TqlWinRegistry::Read(const char* name, char* buffer, DWORD size) {
    // This overload copies the stored bytes as they are, whatever the type, and up to size of
    // them: a 10-byte value read into 4 bytes gives its first 4 and TRUE. It adds no terminator
    // and does not tell the caller the length.
    if (!m_bOpen || !buffer) return FALSE;
    DWORD type = 0, needed = 0;
    if (RegQueryValueEx(m_hKey, name, nullptr, &type, nullptr, &needed) != ERROR_SUCCESS) return FALSE;
    std::vector<BYTE> buf(needed);
    if (RegQueryValueEx(m_hKey, name, nullptr, &type, buf.data(), &needed) != ERROR_SUCCESS) return FALSE;
    DWORD n = needed < size ? needed : size;
    std::memcpy(buffer, buf.data(), n);
    return TRUE;
}

// ------------------------------------------------------------ quick access

BOOL TqlWinRegistry::QuickWrite(const char* k, const char* n, const char* text) { return QuickWriteT(k, n, text); }
BOOL TqlWinRegistry::QuickWrite(const char* k, const char* n, unsigned char v) { return QuickWriteT(k, n, v); }
BOOL TqlWinRegistry::QuickWrite(const char* k, const char* n, short v) { return QuickWriteT(k, n, v); }
BOOL TqlWinRegistry::QuickWrite(const char* k, const char* n, unsigned short v) { return QuickWriteT(k, n, v); }
// Only this overload reduces its value to a switch: 5 is stored as 1. A real number has to be
// passed as another type, such as long, to be kept.
BOOL TqlWinRegistry::QuickWrite(const char* k, const char* n, int v) { return QuickWriteT(k, n, v ? 1 : 0); }
BOOL TqlWinRegistry::QuickWrite(const char* k, const char* n, unsigned int v) { return QuickWriteT(k, n, v); }
BOOL TqlWinRegistry::QuickWrite(const char* k, const char* n, long v) { return QuickWriteT(k, n, v); }
BOOL TqlWinRegistry::QuickWrite(const char* k, const char* n, unsigned long v) { return QuickWriteT(k, n, v); }
BOOL TqlWinRegistry::QuickWrite(const char* k, const char* n, float v) { return QuickWriteT(k, n, v); }
BOOL TqlWinRegistry::QuickWrite(const char* k, const char* n, double v) { return QuickWriteT(k, n, v); }

// The plain function beside the QuickRead template, needed because a buffer comes with its size.
// It follows the same steps on a temporary object.
BOOL TqlWinRegistry::QuickRead(const char* subKeyPath, const char* name, char* buffer, DWORD size) {
    TqlWinRegistry reg;
    if (!reg.Open(subKeyPath, TRUE)) return FALSE;
    BOOL ok = reg.Read(name, buffer, size);
    reg.Close();
    return ok;
}

// ------------------------------------------------------------ user levels

EnumUserLevel TqlWinRegistry::GetUserLevel(const char* valueName) {
    long code = -1;
    // A missing key or value gives USER_LEVEL_TOO_MUCH, the same answer as an unknown code below,
    // so a caller cannot tell these from a stored 2.
    if (!QuickRead("UserLevel", valueName, code)) return USER_LEVEL_TOO_MUCH;
    switch (code) {
    case 0: return USER_LEVEL_EASY;
    case 1: return USER_LEVEL_DETAILED;
    case 2: return USER_LEVEL_TOO_MUCH;
    case 3: return USER_LEVEL_SYSTEM;
    case 4: return USER_LEVEL_NONE;
    default: return USER_LEVEL_TOO_MUCH;
    }
}

EnumUserLevel TqlWinRegistry::GetAppliedUserLevel(const char* valueName) {
    const EnumUserLevel level = GetUserLevel(valueName);
    const EnumUserLevel max = GetUserLevel("MaxLevel");
    // Levels are compared by their enum values, not by their stored codes, so USER_LEVEL_NONE
    // ranks lowest although its code is the highest. With a maximum of 8, a stored 12 is applied
    // as 8. With no maximum stored the limit is 14, so 15 becomes 14.
    return level <= max ? level : max;
}

BOOL TqlWinRegistry::SetUserLevel(const char* valueName, EnumUserLevel level) {
    bool known = false;
    // The type long matters: it selects the QuickWrite overload that keeps the number. As an int,
    // the codes 2, 3 and 4 would all be stored as 1.
    long code = LevelToCode(level, known);
    // A level outside the enum's named values, 10 for instance, is replaced: by the code of
    // USER_LEVEL_TOO_MUCH for the maximum, whose name is matched without regard to case, and by
    // that of USER_LEVEL_EASY for the others.
    if (!known) code = (valueName && strcasecmp(valueName, "MaxLevel") == 0) ? 2 : 0;
    return QuickWrite("UserLevel", valueName, code);
}

// ------------------------------------------------------------ defaults

BOOL TqlWinRegistry::SetZentarDefaults(const char* subKeyPath, EnumUserLevel maxLevel, int enQuestioning,
                                       EnumUserLevel progLevel, EnumUserLevel assignmentLevel,
                                       EnumUserLevel modbusLevel, EnumUserLevel deviceNetLevel,
                                       EnumUserLevel watchLevel, int enFloatingEditBoxes,
                                       int enInstanceSelectionBoxes, int enAutoIndent, int enAutoComment,
                                       int enShowProgramFunctionsDragTree, int enPrgTextFiles, int enQualTestFiles) {
    plat::SettingsBatch batch;  // the file is replaced once for all of them
    TqlWinRegistry reg;
    // If the key cannot be opened, the routine ends before anything is written, the levels
    // included.
    if (!reg.Open(subKeyPath, FALSE)) return FALSE;
    BOOL ok = TRUE;
    // Combining with &= does not short-circuit, so a failed write does not keep the following ones
    // from being tried, yet still turns the result to FALSE. The switches are stored here as
    // given, without the reduction to 0 or 1 that QuickWrite makes for an int.
    ok &= reg.WriteDword("EnQuestioning", static_cast<DWORD>(enQuestioning));
    ok &= reg.WriteDword("EnFloatingEditBoxes", static_cast<DWORD>(enFloatingEditBoxes));
    ok &= reg.WriteDword("EnInstanceSelectionBoxes", static_cast<DWORD>(enInstanceSelectionBoxes));
    ok &= reg.WriteDword("EnAutoIndent", static_cast<DWORD>(enAutoIndent));
    ok &= reg.WriteDword("EnAutoComment", static_cast<DWORD>(enAutoComment));
    ok &= reg.WriteDword("EnShowProgramFunctionsDragTree", static_cast<DWORD>(enShowProgramFunctionsDragTree));
    ok &= reg.WriteDword("EnPrgTextFiles", static_cast<DWORD>(enPrgTextFiles));
    ok &= reg.WriteDword("EnQualTestFiles", static_cast<DWORD>(enQualTestFiles));
    reg.Close();
    // The levels go to "UserLevel" whatever subKeyPath says, because SetUserLevel opens that key
    // itself; subKeyPath decides only where the switches are stored.
    ok &= SetUserLevel("MaxLevel", maxLevel);
    ok &= SetUserLevel("ProgLevel", progLevel);
    ok &= SetUserLevel("AssignmentLevel", assignmentLevel);
    ok &= SetUserLevel("ModbusLevel", modbusLevel);
    ok &= SetUserLevel("DeviceNetLevel", deviceNetLevel);
    ok &= SetUserLevel("WatchLevel", watchLevel);
    ok &= batch.Commit();
    return ok ? TRUE : FALSE;
}

BOOL TqlWinRegistry::ResetZentarDefaults() {
    // The maximum is USER_LEVEL_TOO_MUCH and the five working levels start at USER_LEVEL_EASY. The
    // switches match the fallbacks used in CallSetZentarDefaultsWithCurrentRegistryValues; change
    // them together.
    return SetZentarDefaults("UserLevel", USER_LEVEL_TOO_MUCH, 0, USER_LEVEL_EASY, USER_LEVEL_EASY, USER_LEVEL_EASY,
                             USER_LEVEL_EASY, USER_LEVEL_EASY, 1, 1, 1, 1, 0, 0, 0);
}

BOOL TqlWinRegistry::CallSetZentarDefaultsWithCurrentRegistryValues() {
    plat::SettingsBatch batch;  // what is read is what is written back
    const char* s = "UserLevel";
    // Each switch is read with its default as the fallback, so after the call a value that was
    // missing is stored explicitly.
    int enQualTestFiles = static_cast<int>(plat::GetProfileInt(s, "EnQualTestFiles", 0));
    int enPrgTextFiles = static_cast<int>(plat::GetProfileInt(s, "EnPrgTextFiles", 0));
    int enShowDragTree = static_cast<int>(plat::GetProfileInt(s, "EnShowProgramFunctionsDragTree", 0));
    int enAutoComment = static_cast<int>(plat::GetProfileInt(s, "EnAutoComment", 1));
    int enAutoIndent = static_cast<int>(plat::GetProfileInt(s, "EnAutoIndent", 1));
    int enInstanceSel = static_cast<int>(plat::GetProfileInt(s, "EnInstanceSelectionBoxes", 1));
    int enFloating = static_cast<int>(plat::GetProfileInt(s, "EnFloatingEditBoxes", 1));
    // A level that is missing reads as USER_LEVEL_TOO_MUCH and is stored as that, unlike a reset,
    // which stores USER_LEVEL_EASY for the working levels.
    EnumUserLevel watch = GetUserLevel("WatchLevel");
    EnumUserLevel deviceNet = GetUserLevel("DeviceNetLevel");
    EnumUserLevel modbus = GetUserLevel("ModbusLevel");
    EnumUserLevel assignment = GetUserLevel("AssignmentLevel");
    EnumUserLevel prog = GetUserLevel("ProgLevel");
    int enQuestioning = static_cast<int>(plat::GetProfileInt(s, "EnQuestioning", 0));
    EnumUserLevel maxLevel = GetUserLevel("MaxLevel");
    BOOL ok = SetZentarDefaults("UserLevel", maxLevel, enQuestioning, prog, assignment, modbus, deviceNet, watch,
                                enFloating, enInstanceSel, enAutoIndent, enAutoComment, enShowDragTree,
                                enPrgTextFiles, enQualTestFiles);
    // The condition groups as (ok && Commit()), so this outer batch is committed only if all the
    // writes succeeded.
    return ok && batch.Commit() ? TRUE : FALSE;
}

// ------------------------------------------------------------ syntax colouring

void TqlWinRegistry::SetRegistrySyntaxColoringNames() {
    // These strings are the names under which the values are stored, so their exact spelling,
    // spaces included, is part of the stored data. Changing one would leave values already saved
    // under the old name unread, and the defaults would take their place.
    m_strKeywords = "Keywords";
    m_strChroma = "Chroma";
    m_strExtraWordChars = "Extra word chars";
    m_strComment = "Comment";
    m_strKeyword = "Keyword";
    m_strQuote = "Quote";
    m_strSQuote = "SQuote";
    m_strDefaultText = "Default Text";
    m_strBackground = "Background";
    m_strCommentStart1 = "Comment Start 1";
    m_strCommentEnd1 = "Comment End 1";
    m_strCommentStart2 = "Comment Start 2";
    m_strCommentEnd2 = "Comment End 2";
    m_strCase = "Case";
    m_strTabSize = "Tab size";
    m_strShowTabs = "Show tabs";
    m_strExtraDblClickChars = "Extra DblkClick chars";
}

BOOL TqlWinRegistry::SetSyntaxColoring(const std::string& section, const std::string& keywords, int chroma,
                                       const std::string& extraWordChars, const std::string& comment,
                                       const std::string& keyword, const std::string& quote,
                                       const std::string& squote, const std::string& defaultText,
                                       const std::string& background, const std::string& commentStart1,
                                       const std::string& commentEnd1, const std::string& commentStart2,
                                       const std::string& commentEnd2, int caseSetting, int tabSize, int showTabs,
                                       const std::string& extraDblClickChars) {
    const char* s = section.c_str();
    plat::SettingsBatch batch;  // the file is replaced once for all of them
    BOOL ok = TRUE;
    // The names come from the members, so SetRegistrySyntaxColoringNames must have run before;
    // every constructor sees to that. As with the other set, each write is attempted even after
    // one has failed.
    ok &= plat::WriteProfileString(s, m_strKeywords.c_str(), keywords.c_str());
    ok &= plat::WriteProfileInt(s, m_strChroma.c_str(), chroma);
    ok &= plat::WriteProfileString(s, m_strExtraWordChars.c_str(), extraWordChars.c_str());
    ok &= plat::WriteProfileString(s, m_strComment.c_str(), comment.c_str());
    ok &= plat::WriteProfileString(s, m_strKeyword.c_str(), keyword.c_str());
    ok &= plat::WriteProfileString(s, m_strQuote.c_str(), quote.c_str());
    ok &= plat::WriteProfileString(s, m_strSQuote.c_str(), squote.c_str());
    ok &= plat::WriteProfileString(s, m_strDefaultText.c_str(), defaultText.c_str());
    ok &= plat::WriteProfileString(s, m_strBackground.c_str(), background.c_str());
    ok &= plat::WriteProfileString(s, m_strCommentStart1.c_str(), commentStart1.c_str());
    ok &= plat::WriteProfileString(s, m_strCommentEnd1.c_str(), commentEnd1.c_str());
    ok &= plat::WriteProfileString(s, m_strCommentStart2.c_str(), commentStart2.c_str());
    ok &= plat::WriteProfileString(s, m_strCommentEnd2.c_str(), commentEnd2.c_str());
    ok &= plat::WriteProfileInt(s, m_strCase.c_str(), caseSetting);
    ok &= plat::WriteProfileInt(s, m_strTabSize.c_str(), tabSize);
    ok &= plat::WriteProfileInt(s, m_strShowTabs.c_str(), showTabs);
    ok &= plat::WriteProfileString(s, m_strExtraDblClickChars.c_str(), extraDblClickChars.c_str());
    ok &= batch.Commit();
    return ok ? TRUE : FALSE;
}

BOOL TqlWinRegistry::ResetSyntaxColoringRegistryValues() {
    // Opened before the call below so that it also spans the separate write of the terminator
    // characters.
    plat::SettingsBatch batch;
    const ColoringDefaults d;
    BOOL ok = SetSyntaxColoring(kEditorSection, d.keywords, d.chroma, d.extraWordChars, d.comment, d.keyword, d.quote,
                                d.squote, d.defaultText, d.background, d.commentStart1, d.commentEnd1,
                                d.commentStart2, d.commentEnd2, d.caseSetting, d.tabSize, d.showTabs,
                                d.extraDblClickChars);
    ok &= plat::WriteProfileString(kEditorSection, "Terminator chars", d.terminatorChars);
    ok &= batch.Commit();
    return ok ? TRUE : FALSE;
}

BOOL TqlWinRegistry::CallSetSyntaxColoringWithCurrentRegistryValues() {
    plat::SettingsBatch batch;  // what is read is what is written back
    const char* s = kEditorSection;
    const ColoringDefaults d;
    // Both helpers read one value of the editor section under the name given and fall back to the
    // default when it is absent.
    auto str = [s](const std::string& name, const char* def) { return plat::GetProfileString(s, name.c_str(), def); };
    auto num = [s](const std::string& name, int def) {
        return static_cast<int>(plat::GetProfileInt(s, name.c_str(), def));
    };
    // The arguments may be evaluated in any order, which does no harm because they only read. All
    // of them are complete before SetSyntaxColoring makes its first write.
    BOOL ok = SetSyntaxColoring(
        s, str(m_strKeywords, d.keywords), num(m_strChroma, d.chroma), str(m_strExtraWordChars, d.extraWordChars),
        str(m_strComment, d.comment), str(m_strKeyword, d.keyword), str(m_strQuote, d.quote),
        str(m_strSQuote, d.squote), str(m_strDefaultText, d.defaultText), str(m_strBackground, d.background),
        str(m_strCommentStart1, d.commentStart1), str(m_strCommentEnd1, d.commentEnd1),
        str(m_strCommentStart2, d.commentStart2), str(m_strCommentEnd2, d.commentEnd2), num(m_strCase, d.caseSetting),
        num(m_strTabSize, d.tabSize), num(m_strShowTabs, d.showTabs),
        str(m_strExtraDblClickChars, d.extraDblClickChars));
    ok &= plat::WriteProfileString(s, "Terminator chars", d.terminatorChars);
    ok &= batch.Commit();
    return ok ? TRUE : FALSE;
}
