// Base of every object inside a firmware image: where the object's INI
// configuration lives, and the report lines that describe the object.
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

#include <cstdarg>
#include <string>
#include <vector>

#define FWIMAGE_PRINTF(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))

class CBaseObject : public CObject {
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = default;
    CBaseObject& operator=(const CBaseObject&) = default;
    ~CBaseObject() override = default;

    void Serialize(CArchive& ar) override { (void)ar; }

    // Writes the object's action line into a list (objects with an action).
    virtual void DumpAction(std::vector<std::string>& list) { (void)list; }
    // Fills the object's own report; here it only clears it.
    virtual void Dump() { ClearReport(); }
    // Appends "---" and the object's report lines to the list.
    virtual void AppendReport(std::vector<std::string>& list);
    virtual void ReadIni(const std::string& iniPath, const std::string& section) {
        (void)iniPath;
        (void)section;
    }
    virtual void WriteIni(const std::string& iniPath, const std::string& section) {
        (void)iniPath;
        (void)section;
    }

    const std::vector<std::string>& GetReportLines() const { return m_report; }
    const std::string& GetIniFile() const { return m_strIniFile; }
    const std::string& GetSection() const { return m_strSection; }

    void SetIniFile(const std::string& path) { m_strIniFile = path; }
    void SetSection(const std::string& section) { m_strSection = section; }

    // Values of the object's INI section (m_strIniFile, m_strSection).
    void ReadIniString(const char* key, const char* defaultValue, std::string& out) const;
    void WriteIniString(const char* key, const std::string& value) const;
    // The INI integer is truncated to the width of the destination.
    void ReadIniInt(const char* key, int defaultValue, BYTE& out) const;
    void ReadIniInt(const char* key, int defaultValue, WORD& out) const;
    void ReadIniInt(const char* key, int defaultValue, int16_t& out) const;
    void ReadIniInt(const char* key, int defaultValue, int32_t& out) const;
    void ReadIniInt(const char* key, int defaultValue, DWORD& out) const;
    // Written as decimal text ("%d").
    void WriteIniInt(const char* key, BYTE value) const;
    void WriteIniInt(const char* key, WORD value) const;
    void WriteIniInt(const char* key, int16_t value) const;
    void WriteIniInt(const char* key, DWORD value) const;
    void WriteIniInt(const char* key, int32_t value) const;
    // A count of list elements: 0 to 65535. A value outside that range is
    // reported and taken as 0, so a mistyped count cannot exhaust memory.
    size_t ReadIniCount(const char* key, const char* reportName);

    void ClearReport() { m_report.clear(); }
    // One printf-style line of at most 1023 characters.
    void AddReportLine(const char* format, ...) FWIMAGE_PRINTF(2, 3);
    static void AddLine(std::vector<std::string>& list, const char* format, ...) FWIMAGE_PRINTF(2, 3);
    static std::string Format(const char* format, ...) FWIMAGE_PRINTF(1, 2);

protected:
    std::string m_strIniFile;
    std::string m_strSection;
    std::vector<std::string> m_report;
};

// Helpers shared by the image classes.
namespace fwimg {
// The C library's atoi on a text: leading blanks, a sign, decimal digits.
long Atoi(const std::string& text, size_t from = 0);
// Exchanges the two bytes of every 16-bit word; a last odd byte stays.
void SwapWords16(std::vector<BYTE>& bytes);
// An element count read from the archive, refused when the elements could
// not fit in the bytes left (each element takes at least minElementSize).
size_t ReadBoundedCount(CArchive& ar, size_t minElementSize, const char* what);
}  // namespace fwimg
