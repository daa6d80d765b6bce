/*
 * Searches, checks and edits motor definition files kept in INI form. Reading errors pass through
 * ShowError, which asks the calling thread's outermost FileReading whether to open another box or
 * only count the error. Changes go through Edit, which works on a temporary copy next to the file;
 * Commit reads the written values back from that copy and only then replaces the file. CheckAccess
 * prepares a file for such an edit by creating it, making it writable or waiting for another
 * holder's lock to go.
 */
#include "drivelink/DdfUtil.h"
#include "platform/trim.h"

#include "platform/atomicfile.h"
#include "platform/profile.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ddf {

// Formats into a fixed buffer; text beyond 2047 characters is cut, not overrun.
std::string Printf(const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string Msg(UINT id, const std::string& a1, const std::string& a2) {
    std::string text = LoadMessageString(id);
    // Some texts use "%1" for both arguments. Without a "%2" in the text, the first "%1" takes a1
    // and each later one a2: "%1 lacks %1" with Motor3 and name gives "Motor3 lacks name".
    // Inserted text is not scanned again, so a percent sign in a name stays as it is.
    const bool hasSecond = text.find("%2") != std::string::npos;
    std::string out;
    int seenFirst = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            if (text[i + 1] == '1') out += (!hasSecond && seenFirst++ > 0) ? a2 : a1;
            else out += a2;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string WithFile(const std::string& text, const std::string& path) { return text + "{" + path + "}"; }

namespace {
thread_local FileReading* t_reading = nullptr;
}  // namespace

// Only the outermost reading on a thread registers itself. A nested one, such as FindMotorSection
// called during a longer reading, leaves the pointer alone, so one limit on boxes covers the whole
// operation.
FileReading::FileReading(const std::string& file) : m_file(file), m_reads(file), m_outermost(t_reading == nullptr) {
    if (m_outermost) t_reading = this;
}

FileReading::~FileReading() {
    if (!m_outermost) return;
    // Unregistered before the summary, which calls ErrorBox directly and so is shown even though
    // the limit is used up.
    t_reading = nullptr;
    if (m_counted > 0)
        ErrorBox(WithFile(Printf("ERROR: %d more errors were found in the .ddf file; they are not shown one by one. "
                                 "The motor sections they name are not loaded. ",
                                 m_counted),
                          m_file)
                     .c_str(),
                 14062, 14099);
}

bool FileReading::Shows() {
    if (m_shown < kMaxErrorBoxes) {
        ++m_shown;
        return true;
    }
    ++m_counted;
    return false;
}

void ShowError(const std::string& text, UINT helpId, UINT solutionId) {
    if (t_reading != nullptr && !t_reading->Shows()) return;
    ErrorBox(text.c_str(), helpId, solutionId);
}

// Builds the text only when a box will really open, so a suppressed error costs no message loading
// or formatting.
void ShowError(const std::function<std::string()>& text, UINT helpId, UINT solutionId) {
    if (t_reading != nullptr && !t_reading->Shows()) return;
    ErrorBox(text().c_str(), helpId, solutionId);
}

void ReportMotorKey(bool missing, int uploaded, const std::string& displayName, const std::string& sectionText,
                    const std::string& key, const std::string& source, UINT solutionId) {
    // A missing key of an uploaded motor gives 14067, of any other 14066; a key that is present
    // but reported gives 14068 or 14063. The uploaded texts name the motor by its display name,
    // the others by its section.
    const UINT id = missing ? (uploaded ? 14067 : 14066) : (uploaded ? 14068 : 14063);
    ShowError(
        [&] {
            std::string text;
            if (missing)
                text = uploaded ? Msg(id, "'" + displayName + "'", "'" + key + "'") : Msg(id, sectionText, key);
            else
                text = uploaded ? Msg(id, displayName, key) : Msg(id, sectionText, key);
            return WithFile(text, source);
        },
        id, solutionId);
}

std::string TrimMotorName(const std::string& name) {
    const size_t end = name.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// Ignores case and trailing blanks, but leading blanks count. The sizes must match first, because
// comparing only the length of x would let "M1" match "M10".
bool SameMotorName(const std::string& a, const std::string& b) {
    const std::string x = TrimMotorName(a), y = TrimMotorName(b);
    return x.size() == y.size() && strncasecmp(x.c_str(), y.c_str(), x.size()) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The default is the home directory and defaultName joined as they stand, with no separator added.
// A setting longer than 300 characters is cut.
std::string PathSetting(const char* key, const char* defaultName) {
    std::string home, ini;
    GetUserHomeDir_DefaultToExe(home);
    GetINIFileName(ini);
    char buf[301];
    GetPrivateProfileString("Motor", key, (home + defaultName).c_str(), buf, sizeof buf, ini.c_str());
    return buf;
}

int NameCount(const std::string& file) {
    return static_cast<int>(GetPrivateProfileInt("Definition", "nameCount", -1, file.c_str()));
}

// The first matching section wins and its index goes to number; with no match, number is -1 and
// the result 0. A file without a nameCount gives -1, so the loop does not run.
int FindMotorSection(const std::string& file, const std::string& name, int& number) {
    FileReading reading(file);
    const int count = NameCount(file);
    for (int n = 0; n < count && n < kMaxMotorSections; ++n) {
        if (SameMotorName(plat::ProfileString(Printf("Motor%d", n), "name", "", file), name)) {
            number = n;
            return 1;
        }
    }
    number = -1;
    return 0;
}

// An unusable revision or nameCount ends the check at once. After that all sections are examined,
// so one run reports every bad one: an empty or missing section clears ok, while unknown keys only
// put the section in rejectedSections.
FormatCheck CheckFormat(const std::string& file, const std::vector<int>& validRevisions,
                        const std::vector<std::string>& knownKeys) {
    FormatCheck r;
    FileReading reading(file);
    std::string revText = plat::ProfileString("Definition", "revision", "0x4132", file);
    if (revText.size() > 1023) revText.resize(1023);
    char* end = nullptr;
    const char* p = revText.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    // strtoul sets errno on overflow but never clears it, so an old value would look like a
    // failure here.
    errno = 0;
    unsigned long v = std::strtoul(p, &end, 16);
    // Refuses text without hex digits and values that do not fit an int. With base 16 the prefix
    // is optional: "0x4132" and "4132" both give 16690.
    if (end == p || errno != 0 || v > 0x7FFFFFFFul) {
        ShowError(WithFile(Msg(14451), file), 14451, 14452);
        return r;
    }
    r.revision = static_cast<int>(v);
    bool revOk = false;
    for (int rv : validRevisions) revOk = revOk || rv == r.revision;
    if (!revOk) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%x", r.revision);
        std::string text = LoadMessageString(14453);
        size_t at = text.find("%x");
        if (at != std::string::npos) text.replace(at, 2, buf);
        ShowError(WithFile(text, file), 14453, 14454);
        return r;
    }
    r.nameCount = static_cast<int>(GetPrivateProfileInt("Definition", "nameCount", -1, file.c_str()));
    // A missing key is an error, unlike nameCount=0, which is a valid file without motors, as
    // CheckAccess creates it.
    if (!plat::ProfileHasKey("Definition", "nameCount", file)) r.nameCount = -1;
    if (r.nameCount < 0) {
        ShowError(WithFile(Msg(14524), file), 14524, 14099);
        return r;
    }
    if (r.nameCount > kMaxMotorSections) {
        ShowError(WithFile(Printf("ERROR: The [Definition] section of your .ddf file gives a nameCount of %d; "
                                  "at most %d motor sections can be read. ",
                                  r.nameCount, kMaxMotorSections),
                           file),
                  14524, 14099);
        r.nameCount = -1;
        return r;
    }
    r.ok = 1;
    std::vector<char> keys(16384);
    for (int n = 0; n < r.nameCount; ++n) {
        std::string section = Printf("Motor%u", static_cast<unsigned>(n));
        // A null key name asks for the names of all keys in the section, each ended by a NUL, with
        // one more NUL after the last. The loop below steps over them by length plus one and stops
        // at the empty name.
        DWORD got = GetPrivateProfileString(section.c_str(), nullptr, "", keys.data(),
                                            static_cast<DWORD>(keys.size()), file.c_str());
        if (got == 0) {
            ShowError([&] { return WithFile(Msg(14062, section), file); }, 14062, 14099);
            r.ok = 0;
            continue;
        }
        // A section already marked invalid stays ignored and is not reported again.
        if (plat::ProfileString(section, "valid", "1", file) == "0") continue;
        std::string unknown;
        for (const char* k = keys.data(); *k; k += std::strlen(k) + 1) {
            bool known = false;
            for (const auto& kk : knownKeys) known = known || strcasecmp(kk.c_str(), k) == 0;
            if (!known) {
                if (!unknown.empty()) unknown += ", ";
                unknown += "'" + std::string(k) + "'";
            }
        }
        if (!unknown.empty()) {
            r.rejectedSections.insert(n);
            ShowError([&] { return WithFile(Msg(14455, section, unknown), file); }, 14455, 14099);
        }
    }
    return r;
}

namespace {
bool IsLockedElsewhere(const std::string& path, bool& openFailed) {
    openFailed = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        openFailed = true;
        return false;
    }
    // Tries the lock without waiting, and any failure counts as locked. It is only a probe: the
    // lock is released before returning, so the caller does not hold it.
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked) ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}
}  // namespace

void MarkSectionInvalid(const std::string& file, unsigned section, bool standardFile) {
    MarkSectionsInvalid(file, {static_cast<int>(section)}, standardFile);
}

// Writes Valid=0, the mark that makes CheckFormat skip a section. All sections go through one
// Edit, so the file is replaced once with all marks or left as it was. Standard files are never
// changed.
void MarkSectionsInvalid(const std::string& file, const std::set<int>& sections, bool standardFile) {
    if (standardFile || sections.empty()) return;
    std::vector<std::array<std::string, 3>> entries;
    for (int n : sections) entries.push_back({Printf("Motor%u", static_cast<unsigned>(n)), "Valid", "0"});
    Edit e(file);
    e.WriteAll(entries);
    e.Commit();
}

int CheckAccess(const std::string& path) {
    if (!FileExists(path)) {
        Edit e(path);
        e.Write("Definition", "revision", "0x4132");
        e.Write("Definition", "serial", "1000");
        e.Write("Definition", "nameCount", "0");
        return e.Commit() ? 1 : 0;
    }
    struct stat st {};
    ::stat(path.c_str(), &st);
    if ((st.st_mode & S_IWUSR) == 0) {
        if (YesNoBox(Msg(14298, path).c_str(), 14298) != IDYES) return 0;
        return ::chmod(path.c_str(), st.st_mode | S_IWUSR) == 0 ? 1 : 0;
    }
    // Each Yes probes the lock again, and No gives up with 0. A file that cannot be opened for
    // writing ends the loop without a question.
    for (;;) {
        bool openFailed = false;
        bool locked = IsLockedElsewhere(path, openFailed);
        if (openFailed) return 0;
        if (!locked) return 1;
        if (YesNoBox(Msg(14456, path).c_str(), 14456) != IDYES) return 0;
    }
}

Edit::Edit(const std::string& path) : m_path(path) {
    std::string tmpl = path + ".tmpXXXXXX";
    // mkstemp overwrites the X characters in place, so it needs a writable, NUL-ended buffer. If
    // it fails, m_tmp stays empty: writes are ignored, Read falls back to the file itself and
    // Commit returns false.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) {
        m_ok = false;
        return;
    }
    // The name is only reserved here (created empty, 0600); the copy is put
    // in it as every file is written.
    m_tmp = buf.data();
    if (::close(fd) != 0) m_ok = false;
    struct stat st {};
    // A path that does not exist yet is no error; the edit starts from an empty copy.
    if (::stat(path.c_str(), &st) == 0) {
        std::ifstream in(path, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that exists but cannot be opened must fail the edit; otherwise Commit would
        // replace it with the new entries alone.
        if (!in.good() && !in.eof()) m_ok = false;
        // The user's motor file is the user's alone, whatever mode it had.
        if (m_ok && !plat::ReplaceFileContents(m_tmp, data, plat::FileAccess::Private)) m_ok = false;
    }
}

Edit::~Edit() {
    if (!m_done && !m_tmp.empty()) ::unlink(m_tmp.c_str());
}

// After one failure m_ok stays false, later writes do nothing and Commit refuses. Each value is
// remembered for the comparison in Commit.
void Edit::Write(const std::string& section, const std::string& key, const std::string& value) {
    if (!m_ok) return;
    if (!WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), m_tmp.c_str())) m_ok = false;
    m_written.push_back({section, key, value});
}

void Edit::WriteAll(const std::vector<std::array<std::string, 3>>& entries) {
    if (!m_ok) return;
    if (!plat::WriteProfileEntries(entries, m_tmp.c_str())) m_ok = false;
    m_written.insert(m_written.end(), entries.begin(), entries.end());
}

void Edit::WriteInt(const std::string& section, const std::string& key, int value) {
    Write(section, key, Printf("%i", value));
}

void Edit::WriteDouble(const std::string& section, const std::string& key, double value) {
    // Keeps six decimals: 1.5 is stored as 1.500000 and 0.0000001 as 0.000000. Commit compares
    // this text, not the number.
    Write(section, key, Printf("%f", value));
}

// Reads the copy, so values written by this edit are visible before Commit.
std::string Edit::Read(const std::string& section, const std::string& key, const std::string& def) const {
    return plat::ProfileString(section, key, def, m_tmp.empty() ? m_path : m_tmp);
}

// Works once; a second call returns false. Write each key only once per edit, because an earlier,
// different value would no longer read back.
bool Edit::Commit() {
    if (m_done) return false;
    m_done = true;
    // Every value must read back from the copy: a write cut short (a full
    // disk, a size limit) is not always reported by the profile writer.
    plat::ProfileReadScope reads(m_tmp);
    for (const auto& w : m_written) {
        if (!m_ok) break;
        std::string want = w[2];
        // Profile reads drop the blanks around a value, so the expected text is trimmed in the
        // same way: " 12 " must read back as "12".
        want = plat::TrimRight(want, plat::kBlanks);
        size_t lead = want.find_first_not_of(" \t");
        want = lead == std::string::npos ? std::string() : want.substr(lead);
        // The default "\x01" tells a key that is absent from one stored with an empty value.
        if (plat::ProfileString(w[0], w[1], "\x01", m_tmp) != want) m_ok = false;
    }
    if (!m_ok || m_tmp.empty()) {
        if (!m_tmp.empty()) ::unlink(m_tmp.c_str());
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ddf::Edit::Commit] Writing %s failed; file left unchanged",
                                       m_path.c_str());
        return false;
    }
    // The finished copy replaces the file at once, flushed to the disk.
    std::ifstream in(m_tmp, std::ios::binary);
    // The whole copy is taken into memory before it is deleted; if that read fails, the user's
    // file is not touched.
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool read = in.good() || in.eof();
    in.close();
    ::unlink(m_tmp.c_str());
    return read && plat::ReplaceFileContents(m_path, data, plat::FileAccess::Private);
}

}  // namespace ddf
