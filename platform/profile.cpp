#include "platform/profile.h"
#include "platform/atomicfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

std::mutex g_fileLock;  // one writer at a time inside the process

bool IEquals(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> ReadLines(const std::string& file, bool* exists) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    *exists = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The file's lines, read while no writer of this process changes it.
std::vector<std::string> ReadLinesLocked(const char* file) {
    bool exists = false;
    std::lock_guard<std::mutex> lk(g_fileLock);
    return ReadLines(file, &exists);
}

// Section name of a "[name]" line, or false.
bool SectionOf(const std::string& line, std::string* name) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

bool KeyOf(const std::string& line, std::string* key, std::string* value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(t.substr(0, eq));
    *value = Trim(t.substr(eq + 1));
    return true;
}

bool Lookup(const char* section, const char* key, const char* file, std::string* value) {
    if (section == nullptr || key == nullptr || file == nullptr) return false;
    bool inSection = false;
    for (const std::string& line : ReadLinesLocked(file)) {
        std::string name, k, v;
        if (SectionOf(line, &name)) {
            inSection = IEquals(name, section);
            continue;
        }
        if (inSection && KeyOf(line, &k, &v) && IEquals(k, key)) {
            if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
                v = v.substr(1, v.size() - 2);
            *value = v;
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// The names of all sections (section null) or of all keys of a section, as
// a list of zero-terminated names ending in an extra zero.
std::vector<std::string> Names(const char* section, const char* file) {
    std::vector<std::string> names;
    if (file == nullptr) return names;
    bool inSection = false;
    for (const std::string& line : ReadLinesLocked(file)) {
        std::string name, k, v;
        if (SectionOf(line, &name)) {
            inSection = section != nullptr && IEquals(name, section);
            if (section == nullptr) names.push_back(name);
            continue;
        }
        if (inSection && KeyOf(line, &k, &v)) names.push_back(k);
    }
    return names;
}

DWORD CopyList(const std::vector<std::string>& names, char* out, DWORD size) {
    // Win32: when the list does not fit it is cut, ends in two zeros, and the
    // result is size - 2.
    std::string all;
    for (const std::string& n : names) {
        all += n;
        all += '\0';
    }
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    if (all.size() + 1 <= size) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = '\0';
        if (all.empty() && size > 1) out[1] = '\0';
        return static_cast<DWORD>(all.empty() ? 0 : all.size());
    }
    std::memcpy(out, all.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                              DWORD size, const char* file) {
    if (out == nullptr || size == 0) return 0;
    if (section == nullptr || key == nullptr) return CopyList(Names(key == nullptr ? section : nullptr, file), out, size);
    std::string value;
    if (!Lookup(section, key, file, &value)) value = Trim(defaultValue ? defaultValue : "");
    size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
    std::string value;
    if (!Lookup(section, key, file, &value)) return static_cast<UINT>(defaultValue);
    errno = 0;
    long long v = std::strtoll(value.c_str(), nullptr, 10);
    return static_cast<UINT>(static_cast<int32_t>(v));
}

namespace plat {
int ProfileIntIn(const char* section, const char* key, int defaultValue, int lowest, int highest, const char* file) {
    const int value = static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, file));
    return value < lowest ? lowest : value > highest ? highest : value;
}
}  // namespace plat

namespace {

// The lines with one key of a section written (key null: the section
// removed; value null: the key removed).
std::vector<std::string> WriteInLines(const std::vector<std::string>& lines, const char* section, const char* key,
                                      const char* value) {
    std::vector<std::string> outLines;
    bool inSection = false, sectionSeen = false, written = false;
    size_t sectionEnd = 0;  // index in outLines after the last line of the section
    for (const std::string& line : lines) {
        std::string name, k, v;
        if (SectionOf(line, &name)) {
            bool match = IEquals(name, section);
            inSection = match;
            if (match) {
                sectionSeen = true;
                if (key == nullptr) continue;  // drop the section header
            }
            outLines.push_back(line);
            if (match) sectionEnd = outLines.size();
            continue;
        }
        if (inSection) {
            if (key == nullptr) continue;  // drop the section's lines
            if (KeyOf(line, &k, &v) && IEquals(k, key)) {
                if (value != nullptr && !written) {
                    outLines.push_back(k + "=" + value);
                    written = true;
                }
                if (!outLines.empty()) sectionEnd = outLines.size();
                continue;
            }
            outLines.push_back(line);
            if (!Trim(line).empty()) sectionEnd = outLines.size();
            continue;
        }
        outLines.push_back(line);
    }
    if (key != nullptr && value != nullptr && !written) {
        if (sectionSeen) {
            outLines.insert(outLines.begin() + static_cast<long>(sectionEnd), std::string(key) + "=" + value);
        } else {
            outLines.push_back(std::string("[") + section + "]");
            outLines.push_back(std::string(key) + "=" + value);
        }
    }
    return outLines;
}

// Puts the lines in place of the file. A write that changes no line leaves
// the file as it is: nothing is rewritten, nor waited for on the disk.
BOOL ReplaceLines(const char* file, bool exists, const std::vector<std::string>& before,
                  const std::vector<std::string>& after) {
    if (exists && after == before) return TRUE;
    std::string text;
    for (const std::string& l : after) text += l + "\r\n";
    return plat::ReplaceFileContents(file, text) ? TRUE : FALSE;
}

}  // namespace

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
    if (section == nullptr || file == nullptr) return FALSE;
    std::lock_guard<std::mutex> lk(g_fileLock);
    bool exists = false;
    const std::vector<std::string> lines = ReadLines(file, &exists);
    return ReplaceLines(file, exists, lines, WriteInLines(lines, section, key, value));
}

namespace plat {
BOOL WriteProfileStrings(const char* section, const std::vector<std::pair<std::string, std::string>>& values,
                         const char* file) {
    if (section == nullptr || file == nullptr) return FALSE;
    std::lock_guard<std::mutex> lk(g_fileLock);
    bool exists = false;
    const std::vector<std::string> lines = ReadLines(file, &exists);
    std::vector<std::string> written = lines;
    for (const auto& [key, value] : values) written = WriteInLines(written, section, key.c_str(), value.c_str());
    return ReplaceLines(file, exists, lines, written);
}
}  // namespace plat

namespace plat {
std::string ProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                          const std::string& file) {
    std::string v;
    return Lookup(section.c_str(), key.c_str(), file.c_str(), &v) ? v : defaultValue;
}
bool ProfileHasKey(const std::string& section, const std::string& key, const std::string& file) {
    std::string v;
    return Lookup(section.c_str(), key.c_str(), file.c_str(), &v);
}
}  // namespace plat
