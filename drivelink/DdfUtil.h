// Helpers shared by the motor-definition file classes: message texts with
// their %1/%2 arguments, error boxes that name the file, the structure check
// of a ".ddf" file, the access check of a user file and an all-or-nothing
// editor for writing into a file.
#pragma once
#include "platform/profile.h"
#include "platform/wintypes.h"

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ddf {

// Most motor sections read from one file; a larger "nameCount" is refused.
constexpr int kMaxMotorSections = 4096;

// Message id of the shared table with %1 and %2 replaced. A text that names
// %1 twice and never %2 gets the second argument at its second %1.
std::string Msg(UINT id, const std::string& a1 = {}, const std::string& a2 = {});
// printf into a string (up to 2047 characters).
std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "text{path}"
std::string WithFile(const std::string& text, const std::string& path);
void ShowError(const std::string& text, UINT helpId, UINT solutionId);
// The same, the text made only when its box is shown (see FileReading).
void ShowError(const std::function<std::string()>& text, UINT helpId, UINT solutionId);

// One reading of a ".ddf" file (its check, its load, a search in it): while
// one lives on this thread, the file's keys are looked up in the file as
// read once (plat::ProfileReadScope), and of the errors ShowError is given
// the first kMaxErrorBoxes are shown one by one, the rest only counted and
// told in one box when it ends, so a file of thousands of faulty sections
// neither takes its size times its sections to read nor asks for
// thousands of answers. What an error does to its section (skipped, marked
// invalid) is the same whether its box is shown or counted. Nested ones (of
// any file) leave the counting to the outermost.
constexpr int kMaxErrorBoxes = 10;
class FileReading {
public:
    explicit FileReading(const std::string& file);
    ~FileReading();
    FileReading(const FileReading&) = delete;
    FileReading& operator=(const FileReading&) = delete;
    // Counts an error; true when its box is to be shown.
    bool Shows();

private:
    std::string m_file;
    plat::ProfileReadScope m_reads;
    bool m_outermost;
    int m_shown = 0;
    int m_counted = 0;
};
// The error box of a key a motor section lacks (missing) or holds out of
// range: an uploaded motor is named by its display name, one of a file by
// its section; the box names the file at source.
void ReportMotorKey(bool missing, int uploaded, const std::string& displayName, const std::string& sectionText,
                    const std::string& key, const std::string& source, UINT solutionId);

bool FileExists(const std::string& path);

// The one rule by which two motor names are the same motor: equal without
// regard to letter case once trailing blanks are gone (registry text
// parameters come back padded with blanks). Every find, select and check of
// a motor by name goes through it.
bool SameMotorName(const std::string& a, const std::string& b);
// The name without its trailing blanks.
std::string TrimMotorName(const std::string& name);

// Path of a motor file from the [Motor] key of the program's INI file, by
// default defaultName in the user's home folder.
std::string PathSetting(const char* key, const char* defaultName);
// "nameCount" of the [Definition] section; -1 when missing.
int NameCount(const std::string& file);
// Section number of the first motor of that name (at most kMaxMotorSections
// are looked at); -1 and 0 when there is none.
int FindMotorSection(const std::string& file, const std::string& name, int& number);

// Structure of a ".ddf" file. Never writes to the file.
struct FormatCheck {
    int ok = 0;                       // 1 when its motors may be loaded
    int revision = -1;                // "revision" read, -1 when not a number
    int nameCount = -1;
    std::set<int> rejectedSections;   // sections to mark "Valid" = 0 (unknown keys)
};
FormatCheck CheckFormat(const std::string& file, const std::vector<int>& validRevisions,
                        const std::vector<std::string>& knownKeys);

// Writes "Valid" = 0 into the motor's section, unless the file is a standard
// file (those are never written).
void MarkSectionInvalid(const std::string& file, unsigned section, bool standardFile);
// The same for several sections, the file written once.
void MarkSectionsInvalid(const std::string& file, const std::set<int>& sections, bool standardFile);

// Makes sure the user file can be written (created when missing). A file
// open elsewhere (locked) is tried again each time the user says it was
// closed; 0 when the user refuses.
int CheckAccess(const std::string& path);

// Collects profile writes on a private copy of a file and puts the copy in
// place only when every write succeeded, so a failed store leaves the old
// file as it was.
class Edit {
public:
    explicit Edit(const std::string& path);
    ~Edit();
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;
    void Write(const std::string& section, const std::string& key, const std::string& value);
    void WriteInt(const std::string& section, const std::string& key, int value);
    void WriteDouble(const std::string& section, const std::string& key, double value);
    // Several writes ({section, key, value} each) at once.
    void WriteAll(const std::vector<std::array<std::string, 3>>& entries);
    std::string Read(const std::string& section, const std::string& key, const std::string& def) const;
    // True when every write succeeded and the file was replaced.
    bool Commit();

private:
    std::string m_path;
    std::string m_tmp;
    bool m_ok = true;
    bool m_done = false;
    std::vector<std::array<std::string, 3>> m_written;  // section, key, value
};

}  // namespace ddf
