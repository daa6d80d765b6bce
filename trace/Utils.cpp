/*
 * Helpers shared by the program: folders and INI paths, typed INI values, byte swaps, time, the
 * help file, and waiting without freezing the window. INI paths build on the shared home folder,
 * which is looked up once per documents folder and cached, with the program folder as fallback.
 * The typed readers fetch text and parse it themselves, each with its own rule for bad or
 * out-of-range input. The cached folder and the help file each have a lock, held only while the
 * strings are used and not while a box is shown or a trace is posted. PumpAndWait and ProcessIdle
 * handle events, so callers must expect other code to run inside them.
 */
#include "trace/Utils.h"
#include "trace/ProfileNumber.h"

#include "platform/clocale.h"
#include "platform/eventloop.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "trace/tqlTraceDlg.h"

#include "platform/gui/msgbox.h"
#include "platform/resmodule.h"
#include "platform/winmsg.h"
#include "platform/event.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <ctime>
#include <optional>
#include <thread>

namespace {
// Guards g_homeDocs, g_homeCache and g_missingShown, which have to change together.
std::mutex g_homeLock;
// The shared folder found for the documents folder g_homeDocs; the missing
// box is shown once for it. Another documents folder (HOME changed) is
// looked at afresh.
std::string g_homeDocs;
std::string g_homeCache;
bool g_missingShown = false;
std::atomic<short> g_serializeRev{0};
std::mutex g_helpLock;
std::string g_helpFile;
}  // namespace

// The shared home folder is found by absolute path and made on first use;
// the process's current folder is left alone (files are always opened by
// full path).
int GetUserHomeDir(std::string& out, const std::string& fallback) {
    std::string folder;
    bool showMissing = false;
    {
        std::lock_guard<std::mutex> lk(g_homeLock);
        const std::string current = plat::CommonDocumentsFolder(false);
        if (current != g_homeDocs) {
            g_homeDocs = current;
            g_homeCache.clear();
            g_missingShown = false;
        }
        // Only success is cached, so a folder that could not be made is tried again on the next
        // call, while the box stays limited to one.
        if (g_homeCache.empty()) {
            std::string docs = plat::CommonDocumentsFolder(true);
            if (!docs.empty()) {
                std::string home = docs + "/Coldmere/Caldris Pro";
                // A fresh machine has no shared folder yet: make it as the
                // installer would; only a folder that cannot be made is reported.
                if (plat::FolderExists(home) || plat::CreateFolders(home)) {
                    // The cached path ends in a slash because callers append file names directly.
                    g_homeCache = home + "/";
                } else if (!g_missingShown) {
                    g_missingShown = true;
                    showMissing = true;
                    folder = home;
                }
            }
        }
        // The fallback also serves when there is no documents folder at all; that case shows no
        // box.
        out = g_homeCache.empty() ? fallback : g_homeCache;
    }
    // Shown after the lock is released: code that runs while the box is open may ask for this
    // folder again, and std::mutex cannot be locked twice by one thread.
    if (showMissing) {
        char text[1024];
        std::snprintf(text, sizeof text,
                      "The shared documents folder is missing.\n\n%s\n\nPlease re-install Caldris to restore this folder.",
                      folder.c_str());
        plat::MessageBox(text, "Missing Files", MB_OK);
    }
    return 1;
}

// Returns 0 and leaves out unchanged when the program folder is unknown.
int GetExePath(std::string& out) {
    std::string p = plat::ProgramFolder();
    if (p.empty()) return 0;
    out = p;
    return 1;
}

int GetUserHomeDir_DefaultToExe(std::string& out) {
    std::string exe;
    GetExePath(exe);
    return GetUserHomeDir(out, exe);
}

int GetINIFileName(std::string& out) {
    out = "TQL_KOR3.INI";
    GetUserHomeDir_DefaultToExe(out);
    // Appended without a separator, so the fallback folder has to end in one just as the cached
    // folder does.
    out += "tql_kor3.ini";
    return 1;
}

std::string GetINIFileName() {
    std::string path;
    GetINIFileName(path);
    return path;
}

int GetIRevsINIFileName(std::string& out) {
    out = "TQL_IREVS.INI";
    std::string exe;
    // On failure out keeps the bare file name set above.
    if (!GetExePath(exe)) return 0;
    out = exe + "tql_irevs.ini";
    return 1;
}

BOOL WritePrivateProfileInt(const char* section, const char* key, int value, const char* file) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%i", value);
    return WritePrivateProfileString(section, key, buf, file);
}

BOOL WritePrivateProfileLong(const char* section, const char* key, int32_t value, const char* file) {
    char buf[32];
    // Going through uint32_t first keeps the text to 32 bits where long has 64: -1 is written as
    // 4294967295 and not as a 20-digit number.
    std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(value)));
    return WritePrivateProfileString(section, key, buf, file);
}

BOOL WritePrivateProfileDouble(const char* section, const char* key, double value, const char* file) {
    // "%f" writes the largest double with 309 digits before the point, so a small buffer would not
    // do.
    char buf[512];
    plat::CNumericScope c;
    std::snprintf(buf, sizeof buf, "%f", value);
    return WritePrivateProfileString(section, key, buf, file);
}

// WritePrivateProfileLong stores a negative value as its unsigned 32-bit
// text, so text up to 4294967295 reads back as the signed value it came
// from; text beyond the 32-bit range is clamped, and text without digits
// gives the default.
int32_t GetPrivateProfileLong(const char* section, const char* key, int32_t defaultValue, const char* file) {
    // "4294967295" gives -1, "-5" gives -5 and "9999999999" gives INT32_MAX. Parsing stops at the
    // first non-digit, so "12abc" gives 12.
    char buf[31];
    if (GetPrivateProfileString(section, key, "", buf, sizeof buf, file) == 0) return defaultValue;
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return defaultValue;
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        // Applied after each digit, so v cannot overflow 64 bits however many digits follow.
        if (v > 0xFFFFFFFFull * 2) v = 0xFFFFFFFFull * 2;  // far enough past any limit
    }
    if (negative) return v > 0x80000000ull ? INT32_MIN : static_cast<int32_t>(-static_cast<int64_t>(v));
    if (v <= 0x7FFFFFFFull) return static_cast<int32_t>(v);
    if (v <= 0xFFFFFFFFull) return static_cast<int32_t>(static_cast<uint32_t>(v));
    return INT32_MAX;
}

int64_t GetPrivateProfileNumberIn(const char* section, const char* key, int64_t defaultValue, int64_t lowest,
                                  int64_t highest, const char* file) {
    // A missing key is normal and gives the default silently; a key with an empty value goes on
    // and is reported as not a number.
    if (!section || !key || !file || !plat::ProfileHasKey(section, key, file)) return defaultValue;
    const std::string text = plat::ProfileString(section, key, "", file);
    const char* p = text.c_str();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    bool number = *p >= '0' && *p <= '9';
    bool past = false;  // beyond any range a caller gives
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Below this limit one more digit keeps v under 10^18, which fits int64_t, so the negation
        // below cannot overflow either.
        if (v >= 100000000000000000ull) past = true;
        else v = v * 10 + static_cast<uint64_t>(*p - '0');
    }
    while (*p == ' ' || *p == '\t') ++p;
    // Only blanks may follow the digits: "30 " is 30, but "30s" is not a number.
    if (*p) number = false;
    const int64_t value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    if (number && !past && value >= lowest && value <= highest) return value;
    tqlTraceDlg::PostMsg("[Settings] [%s] %s = \"%s\" is %s (%lld to %lld): %lld is used", section, key, text.c_str(),
                         number ? "out of range" : "not a number", static_cast<long long>(lowest),
                         static_cast<long long>(highest), static_cast<long long>(defaultValue));
    return defaultValue;
}

double GetPrivateProfileDouble(const char* section, const char* key, double defaultValue, const char* file) {
    char def[512], buf[31];
    plat::CNumericScope c;
    // The default passes through text too, so a missing key yields it rounded to six decimals:
    // 0.1234567 comes back as 0.123457. Text that is no number gives 0 from strtod, not the
    // default.
    std::snprintf(def, sizeof def, "%f", defaultValue);
    if (GetPrivateProfileString(section, key, def, buf, sizeof buf, file) == 0) return defaultValue;
    return std::strtod(buf, nullptr);
}

void GetPrivateProfileCString(const char* section, const char* key, const char* defaultValue, std::string& out,
                              const char* file) {
    // Values longer than 99 characters are cut to fit.
    char buf[100];
    GetPrivateProfileString(section, key, defaultValue ? defaultValue : "", buf, sizeof buf, file);
    out = buf;
}

// Blanks before the first digit are skipped; any other character, a blank
// after a digit, or a value past 65535 gives the default.
uint16_t GetPrivateProfileUINT16(const char* section, const char* key, uint16_t defaultValue, const char* file) {
    char def[16], buf[31];
    std::snprintf(def, sizeof def, "%u", static_cast<unsigned>(defaultValue));
    if (GetPrivateProfileString(section, key, def, buf, sizeof buf, file) == 0) return defaultValue;
    const char* p = buf;
    while (*p == ' ') ++p;
    uint32_t v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return defaultValue;
        v = v * 10 + static_cast<uint32_t>(*p - '0');
        // Checked at each digit, so v stays far below the 32-bit limit even for long input.
        if (v > 0xFFFF) return defaultValue;
    }
    return static_cast<uint16_t>(v);
}

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t Swap32(uint32_t v) {
    // Reverses all four bytes: 0x11223344 becomes 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
// Swaps the 16-bit halves and keeps the byte order within each: 0x11223344 becomes 0x33441122.
uint32_t Swap1632(uint32_t v) { return (v >> 16) | (v << 16); }

DWORD GetSystemTick() {
    using namespace std::chrono;
    // The steady clock ignores changes to the system time. The 32-bit count wraps after about 49.7
    // days, so compare ticks by unsigned subtraction and not by size.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

short SetSerializeRev(short rev) {
    g_serializeRev = rev;
    return rev;
}
short GetSerializeRev() { return g_serializeRev; }

void SetHelpFileToString(const std::string& name) {
    std::string exe;
    GetExePath(exe);
    std::string path = exe + name;
    {
        std::lock_guard<std::mutex> lk(g_helpLock);
        g_helpFile = path;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[Utils::SetHelpFileToString] Set Help file to: %s", path.c_str());
}

void SetHelpFilePath(const std::string& path) {
    std::lock_guard<std::mutex> lk(g_helpLock);
    g_helpFile = path;
}

std::string GetHelpFile() {
    std::lock_guard<std::mutex> lk(g_helpLock);
    return g_helpFile;
}

int IsHelpEnabled() {
    // Help needs a QApplication; a program with only a QCoreApplication has no windows, so the
    // answer is 0 even with a help file set.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
    return GetHelpFile().empty() ? 0 : 1;
}

QWidget* GetSafeOwner(QWidget* wnd) {
    if (wnd) return wnd;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    // The modal widget comes first because it blocks input to the other windows, so a box owned by
    // one of those could end up behind it.
    QWidget* active = QApplication::activeModalWidget();
    if (!active) active = QApplication::activeWindow();
    return active ? active->window() : nullptr;
}

// One posted message and then the window system's events and timers: a
// steady stream of posted messages (traces of a busy line) must not keep
// the window from repainting while a device command waits.
void ProcessIdle() {
    if (IsGuiThread()) plat::EnteringEventLoop("events pumped while waiting");
    plat::PumpOneMessage();
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
}

bool IsGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object no thread counts as the GUI thread.
    return app && QThread::currentThread() == app->thread();
}

bool PumpAndWait(plat::Event* event, DWORD ms, const std::function<void()>& pump) {
    plat::EnteringEventLoop("a wait for the device");
    // Pumps once and then blocks for up to ms; events that arrive during the wait are left for the
    // next call. A given pump replaces ProcessIdle.
    if (pump) pump();
    else ProcessIdle();
    if (event) return event->Wait(ms) == WAIT_OBJECT_0;
    // With no event this is a plain pause of ms that returns false, just like a time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
}

std::string FormatTimeDate(const std::tm& tm) {
    static const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    // An index outside the table gives "Error" instead of a read past the array.
    const char* day = (tm.tm_wday >= 0 && tm.tm_wday < 7) ? days[tm.tm_wday] : "Error";
    const char* month = (tm.tm_mon >= 0 && tm.tm_mon < 12) ? months[tm.tm_mon] : "Error";
    // Hour 0 is 12 AM, 12 is 12 PM and 13 is 1 PM.
    int hour = tm.tm_hour % 12;
    if (hour == 0) hour = 12;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s;  %s %i; %i at %i:%02i:%02i %s", day, month, tm.tm_mday, tm.tm_year + 1900,
                  hour, tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

void GetTimeDate(std::string& out) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's own struct, so threads do not share a static result.
    localtime_r(&now, &tm);
    out = FormatTimeDate(tm);
}

// The version block of a file: our libraries and the program carry theirs
// in the resource module of the same name ("trace" -> "Trace.res" …).
int GetInfo(const char* file, const char* key, std::string& out) {
    // Every failure leaves "NA" in out, and so does a version block that lacks the key. That last
    // case still returns 1, which means only that the block was found.
    out = "NA";
    if (file == nullptr || key == nullptr) return 0;
    std::string name = file;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // A path ending in "libtrace.so.2" is reduced to "trace": folder, then "lib" prefix, then
    // everything from the first dot.
    if (name.rfind("lib", 0) == 0) name = name.substr(3);
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    // Also protects name[0] below.
    if (name.empty()) return 0;
    std::shared_ptr<plat::ResModule> m = plat::ResModule::Load(name);
    if (!m) {
        // Second try with a capital first letter, "Trace", for modules whose file name is written
        // that way.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        m = plat::ResModule::Load(name);
    }
    if (!m || !m->Find(plat::RT_VERSION, 1)) return 0;
    std::optional<std::string> v = m->VersionValue(key);
    if (v && !v->empty()) out = *v;
    return 1;
}
