// INI profile functions with the Win32 semantics the program relies on:
// sections and keys match without regard to case, values are trimmed of
// surrounding blanks (and one pair of surrounding quotes), a missing file,
// section or key gives the default, and writing creates the file and the
// section while keeping the rest of the file as it was.
#pragma once
#include "platform/wintypes.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

// Copies at most size-1 characters and a terminating zero; returns the count copied.
// With key null: the names of the section's keys; with section null: the
// names of all sections; each zero-terminated, the list ending in a second zero.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* out, DWORD size, const char* file);
// The leading decimal integer of the value; the default when the key is missing.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file);
// key null removes the section, value null removes the key.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

namespace plat {
// Convenience: the whole value text, or the default when the key is missing.
std::string ProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                          const std::string& file);
// True when the key exists in the file.
bool ProfileHasKey(const std::string& section, const std::string& key, const std::string& file);
// An integer a page computes with: the value as GetPrivateProfileInt reads
// it, kept within lowest and highest, so that no hand-edited value can make
// sizes, positions or counts overflow.
int ProfileIntIn(const char* section, const char* key, int defaultValue, int lowest, int highest, const char* file);
// Several keys of one section written at once, in the given order, as
// WritePrivateProfileString writes each: the file is replaced once (not at
// all when no line changes).
BOOL WriteProfileStrings(const char* section, const std::vector<std::pair<std::string, std::string>>& values,
                         const char* file);
// Keys of several sections written at once ({section, key, value} each), in
// the given order, as WritePrivateProfileString writes each: the file is
// replaced once.
BOOL WriteProfileEntries(const std::vector<std::array<std::string, 3>>& entries, const char* file);

// While one lives, every read of its file on this thread (the functions
// above, by the same path) looks in the file's sections as read once,
// instead of reading the whole file for each key: a reader of many keys of a
// large file (a motor file of thousands of sections) takes time in
// proportion to the file, not to the file times its keys. The file is read
// again when it was written in between (by this process, or changed on the
// disk: another size, time or file), so a read sees what is in the file
// now. Scopes nest; the innermost one of a file serves it.
class ProfileReadScope {
public:
    explicit ProfileReadScope(const std::string& file);
    ~ProfileReadScope();
    ProfileReadScope(const ProfileReadScope&) = delete;
    ProfileReadScope& operator=(const ProfileReadScope&) = delete;
    struct Parsed;

private:
    Parsed* m_parsed;
};
}  // namespace plat
