/*
 * Gives image objects their access to INI values and their report lines, plus a few helpers for
 * text, byte order and archive counts. The INI methods work on the path and section stored in the
 * object, so both must be set before a key is read or written. Integers are written through
 * WriteIniString, and formatted text goes through VFormat, which limits its length. Bad counts are
 * handled in two ways: one from an INI file is reported and becomes 0, one from an archive throws.
 */
#include "fwimage/BaseObject.h"

#include "fwimage/FshFileException.h"
#include "platform/profile.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace {
std::string VFormat(const char* format, va_list args) {
    char buf[1024];
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    if (n < 0) return {};
    // vsnprintf returns the length the full text would have had, not what it stored. For a
    // 2000-character line n is 2000 and the minimum gives 1023, which keeps the copy inside buf. A
    // formatting error gives an empty string.
    return std::string(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}
}  // namespace

void CBaseObject::AppendReport(std::vector<std::string>& list) {
    list.emplace_back("---");
    // The list must not be this object's own m_report, since a vector cannot insert a range of
    // itself.
    list.insert(list.end(), m_report.begin(), m_report.end());
}

void CBaseObject::ReadIniString(const char* key, const char* defaultValue, std::string& out) const {
    // A value longer than this buffer is cut. A missing key yields defaultValue.
    std::vector<char> buf(65535);
    GetPrivateProfileString(m_strSection.c_str(), key, defaultValue, buf.data(), static_cast<DWORD>(buf.size()),
                            m_strIniFile.c_str());
    out = buf.data();
}

void CBaseObject::WriteIniString(const char* key, const std::string& value) const {
    // Reading trims blanks around a value and one pair of quotes: a value
    // that starts or ends with a blank or a quote is written quoted, so that
    // it reads back as it was.
    bool quote = !value.empty() && (std::isspace(static_cast<unsigned char>(value.front())) ||
                                    std::isspace(static_cast<unsigned char>(value.back())) || value.front() == '"' ||
                                    value.back() == '"' || (value.front() == '\'' && value.back() == '\''));
    // The added pair is the one that reading strips, so a value already in double quotes gets a
    // second pair and keeps its own. A single quote matters only when it stands at both ends.
    std::string text = quote ? "\"" + value + "\"" : value;
    WritePrivateProfileString(m_strSection.c_str(), key, text.c_str(), m_strIniFile.c_str());
}

void CBaseObject::ReadIniInt(const char* key, int defaultValue, BYTE& out) const {
    out = static_cast<BYTE>(GetPrivateProfileInt(m_strSection.c_str(), key, defaultValue, m_strIniFile.c_str()));
}
void CBaseObject::ReadIniInt(const char* key, int defaultValue, WORD& out) const {
    // Keeps the low 16 bits: 65537 becomes 1. Use ReadIniCount where such a wrap must be noticed.
    out = static_cast<WORD>(GetPrivateProfileInt(m_strSection.c_str(), key, defaultValue, m_strIniFile.c_str()));
}
void CBaseObject::ReadIniInt(const char* key, int defaultValue, int16_t& out) const {
    out = static_cast<int16_t>(GetPrivateProfileInt(m_strSection.c_str(), key, defaultValue, m_strIniFile.c_str()));
}
void CBaseObject::ReadIniInt(const char* key, int defaultValue, int32_t& out) const {
    out = static_cast<int32_t>(GetPrivateProfileInt(m_strSection.c_str(), key, defaultValue, m_strIniFile.c_str()));
}
void CBaseObject::ReadIniInt(const char* key, int defaultValue, DWORD& out) const {
    out = GetPrivateProfileInt(m_strSection.c_str(), key, defaultValue, m_strIniFile.c_str());
}

void CBaseObject::WriteIniInt(const char* key, BYTE value) const { WriteIniString(key, Format("%d", value)); }
void CBaseObject::WriteIniInt(const char* key, WORD value) const { WriteIniString(key, Format("%d", value)); }
void CBaseObject::WriteIniInt(const char* key, int16_t value) const { WriteIniString(key, Format("%d", value)); }
void CBaseObject::WriteIniInt(const char* key, DWORD value) const {
    // Values above 0x7FFFFFFF appear as negative text: 0xFFFFFFFF is written as -1.
    WriteIniString(key, Format("%d", static_cast<int32_t>(value)));
}
void CBaseObject::WriteIniInt(const char* key, int32_t value) const { WriteIniString(key, Format("%d", value)); }

size_t CBaseObject::ReadIniCount(const char* key, const char* reportName) {
    int32_t n = 0;
    ReadIniInt(key, 0, n);
    // The value is read as 32 bits so that a wrong one is still visible here. Read into a WORD,
    // 70000 would turn into 4464 and look valid.
    if (n < 0 || n > 0xFFFF) {
        AddReportLine("*** ERROR *** %s = %d is not a valid count; 0 is used", reportName, n);
        return 0;
    }
    return static_cast<size_t>(n);
}

void CBaseObject::AddReportLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    m_report.push_back(VFormat(format, args));
    va_end(args);
}

void CBaseObject::AddLine(std::vector<std::string>& list, const char* format, ...) {
    va_list args;
    va_start(args, format);
    list.push_back(VFormat(format, args));
    va_end(args);
}

std::string CBaseObject::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = VFormat(format, args);
    va_end(args);
    return s;
}

namespace fwimg {

long Atoi(const std::string& text, size_t from) {
    // Each step tests i against the size, so a start beyond the end gives 0, as does text without
    // digits.
    size_t i = from;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    // Takes one sign at most. "-12ab" gives -12, and "--5" gives 0 because the second sign is not
    // a digit.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Resetting v to 2147483648 after each further digit keeps v * 10 within long long,
        // however many digits follow.
        if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;  // saturate; only the low bits matter
    }
    return static_cast<long>(negative ? -v : v);
}

void SwapWords16(std::vector<BYTE>& bytes) {
    // Writing i + 1 < size() avoids size() - 1, which would wrap to a huge number for an empty
    // vector. Five bytes give two swaps and leave the fifth alone. A second call restores the
    // first order, so one function serves both loading and saving.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

size_t ReadBoundedCount(CArchive& ar, size_t minElementSize, const char* what) {
    size_t n = ar.ReadCount();
    // Dividing the bytes left, instead of multiplying n, cannot overflow. With 100 bytes left and
    // elements of at least 8 bytes, 12 is accepted and 13 refused. A minimum of 0 turns the check
    // off and avoids a division by zero.
    if (minElementSize && n > ar.Remaining() / minElementSize)
        throw CFshFileException(CArchiveException::endOfFile,
                                CBaseObject::Format("The file claims %zu %s, more than the %zu bytes left can hold.",
                                                    n, what, ar.Remaining()),
                                ar.GetFileName());
    return n;
}

}  // namespace fwimg
