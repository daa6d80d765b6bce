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
#include <sys/stat.h>
#include <unordered_map>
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

std::string Lower(const std::string& s) {
    std::string l = s;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

}  // namespace

// A file's sections as read once: the section names in file order and, per
// section (by its name in lower case), its keys and values in file order
// over every part of the file headed by that name, as the line-by-line
// reads below find them.
struct plat::ProfileReadScope::Parsed {
    std::string path;
    bool read = false;
    struct stat seen {};
    bool existed = false;
    std::vector<std::string> sections;
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> keys;
};

namespace {

thread_local plat::ProfileReadScope::Parsed* t_innermost[64];
thread_local int t_depth = 0;

bool SameFileState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The scope that serves this file on this thread, its sections up to date; null when none.
plat::ProfileReadScope::Parsed* ScopeOf(const char* file);

bool Lookup(const char* section, const char* key, const char* file, std::string* value) {
    if (section == nullptr || key == nullptr || file == nullptr) return false;
    if (plat::ProfileReadScope::Parsed* parsed = ScopeOf(file)) {
        const auto it = parsed->keys.find(Lower(section));
        if (it == parsed->keys.end()) return false;
        for (const auto& [k, stored] : it->second) {
            if (!IEquals(k, key)) continue;
            std::string v = stored;
            if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
                v = v.substr(1, v.size() - 2);
            *value = v;
            return true;
        }
        return false;
    }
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

plat::ProfileReadScope::Parsed* ScopeOf(const char* file) {
    plat::ProfileReadScope::Parsed* parsed = nullptr;
    for (int i = t_depth - 1; i >= 0 && parsed == nullptr; --i)
        if (t_innermost[i] != nullptr && t_innermost[i]->path == file) parsed = t_innermost[i];
    if (parsed == nullptr) return nullptr;
    std::lock_guard<std::mutex> lk(g_fileLock);
    // The state is taken before the lines: a change after it is seen at the next read.
    struct stat now {};
    const bool exists = ::stat(file, &now) == 0;
    if (parsed->read && exists == parsed->existed && (!exists || SameFileState(now, parsed->seen)))
        return parsed;
    parsed->read = true;
    parsed->existed = exists;
    parsed->seen = now;
    parsed->sections.clear();
    parsed->keys.clear();
    bool readable = false;
    std::vector<std::pair<std::string, std::string>>* current = nullptr;
    for (const std::string& line : ReadLines(file, &readable)) {
        std::string name, k, v;
        if (SectionOf(line, &name)) {
            parsed->sections.push_back(name);
            current = &parsed->keys[Lower(name)];
            continue;
        }
        if (current != nullptr && KeyOf(line, &k, &v)) current->emplace_back(std::move(k), std::move(v));
    }
    return parsed;
}

// A write through this process: the scopes of the file read it again.
void Written(const char* file) {
    for (int i = 0; i < t_depth; ++i)
        if (t_innermost[i] != nullptr && t_innermost[i]->path == file) t_innermost[i]->read = false;
}

}  // namespace

namespace plat {
ProfileReadScope::ProfileReadScope(const std::string& file) : m_parsed(new Parsed) {
    m_parsed->path = file;
    // Deeper than the scopes a thread keeps: this one reads as without a scope.
    if (t_depth < static_cast<int>(sizeof t_innermost / sizeof t_innermost[0])) t_innermost[t_depth] = m_parsed;
    ++t_depth;
}
ProfileReadScope::~ProfileReadScope() {
    --t_depth;
    if (t_depth < static_cast<int>(sizeof t_innermost / sizeof t_innermost[0])) t_innermost[t_depth] = nullptr;
    delete m_parsed;
}
}  // namespace plat

namespace {

// The names of all sections (section null) or of all keys of a section, as
// a list of zero-terminated names ending in an extra zero.
std::vector<std::string> Names(const char* section, const char* file) {
    std::vector<std::string> names;
    if (file == nullptr) return names;
    if (plat::ProfileReadScope::Parsed* parsed = ScopeOf(file)) {
        if (section == nullptr) return parsed->sections;
        const auto it = parsed->keys.find(Lower(section));
        if (it != parsed->keys.end())
            for (const auto& kv : it->second) names.push_back(kv.first);
        return names;
    }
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
    Written(file);
    std::lock_guard<std::mutex> lk(g_fileLock);
    bool exists = false;
    const std::vector<std::string> lines = ReadLines(file, &exists);
    return ReplaceLines(file, exists, lines, WriteInLines(lines, section, key, value));
}

namespace plat {
BOOL WriteProfileStrings(const char* section, const std::vector<std::pair<std::string, std::string>>& values,
                         const char* file) {
    if (section == nullptr || file == nullptr) return FALSE;
    Written(file);
    std::lock_guard<std::mutex> lk(g_fileLock);
    bool exists = false;
    const std::vector<std::string> lines = ReadLines(file, &exists);
    std::vector<std::string> written = lines;
    for (const auto& [key, value] : values) written = WriteInLines(written, section, key.c_str(), value.c_str());
    return ReplaceLines(file, exists, lines, written);
}

BOOL WriteProfileEntries(const std::vector<std::array<std::string, 3>>& entries, const char* file) {
    if (file == nullptr) return FALSE;
    Written(file);
    std::lock_guard<std::mutex> lk(g_fileLock);
    bool exists = false;
    const std::vector<std::string> lines = ReadLines(file, &exists);
    // A write touches only the parts of the file its section heads, so the
    // writes to a section the file heads once are made in that part alone
    // (the time goes with the file, not with the file times the writes);
    // the others (a section headed twice, or not at all) in the whole file
    // afterwards, in their order.
    std::vector<size_t> starts;
    std::vector<std::string> names;
    std::unordered_map<std::string, int> heads;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!SectionOf(lines[i], &name)) continue;
        starts.push_back(i);
        names.push_back(Lower(name));
        ++heads[names.back()];
    }
    std::unordered_map<std::string, std::vector<const std::array<std::string, 3>*>> inPart;
    std::vector<const std::array<std::string, 3>*> inWhole;
    for (const auto& e : entries) {
        const std::string name = Lower(e[0]);
        const auto it = heads.find(name);
        if (it != heads.end() && it->second == 1) inPart[name].push_back(&e);
        else inWhole.push_back(&e);
    }
    std::vector<std::string> written(lines.begin(), lines.begin() + static_cast<long>(starts.empty() ? lines.size() : starts[0]));
    for (size_t b = 0; b < starts.size(); ++b) {
        const size_t end = b + 1 < starts.size() ? starts[b + 1] : lines.size();
        std::vector<std::string> part(lines.begin() + static_cast<long>(starts[b]), lines.begin() + static_cast<long>(end));
        const auto it = inPart.find(names[b]);
        if (it != inPart.end())
            for (const auto* e : it->second) part = WriteInLines(part, (*e)[0].c_str(), (*e)[1].c_str(), (*e)[2].c_str());
        written.insert(written.end(), part.begin(), part.end());
    }
    for (const auto* e : inWhole) written = WriteInLines(written, (*e)[0].c_str(), (*e)[1].c_str(), (*e)[2].c_str());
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
