/*
 * Trace texts are formatted here and posted as window messages to a window found by its title.
 * Each message carries a pointer to a heap string, which also sits in a per-window record until
 * someone takes it out; whoever removes it from the record owns it and must delete it. Filtered
 * texts are first tested against a cached mask that is read from the INI file when needed.
 * Changing the filter writes the INI file and then notifies the window, while the cache itself is
 * replaced through SetCachedMask.
 */
#include "trace/tqlTraceDlg.h"

#include "platform/profile.h"
#include "trace/Utils.h"

#include "trace/TraceShared.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

const char kTraceTitle[] = "tqlTrace";
constexpr size_t kPiece = 128;

std::atomic<int> g_cachedMask{-1};

// RegisterWindowMessage returns the same number for the same string, so sender and receiver agree
// on it without a shared constant.
const UINT g_msgText = RegisterWindowMessage("tqlTraceMsg");
const UINT g_msgFilter = RegisterWindowMessage("tqlTraceFilter");
const UINT g_msgOn = RegisterWindowMessage("tqlTraceON");

// The pieces of one text go out under this lock, so that texts posted from
// several threads at once never interleave their pieces.
std::mutex g_postLock;

std::mutex g_pendingLock;
std::map<HWND, std::set<std::string*>>& Pending() {
    // Allocated once and not deleted, so the record stays usable for threads or destructors that
    // run during program exit.
    static auto* m = new std::map<HWND, std::set<std::string*>>;
    return *m;
}

HWND VisibleWindow(const std::string& title) {
    HWND h = FindWindow(nullptr, title.c_str());
    return (h && IsWindowVisible(h)) ? h : nullptr;
}

void PostWhole(HWND h, WPARAM filter, std::string text) {
    auto* t = new std::string(std::move(text));
    // Recorded before posting, because the receiving thread may handle the message before
    // PostMessage returns and must then find the text in the record.
    tracelib::AddPending(h, t);
    if (!PostMessage(h, g_msgText, filter, reinterpret_cast<LPARAM>(t))) {
        // ReleasePending may have freed the text in the meantime; only a successful TakePending
        // gives the right to delete it.
        if (tracelib::TakePending(h, t)) delete t;
    }
}

void PostSplit(HWND h, WPARAM filter, std::string text) {
    std::lock_guard<std::mutex> lk(g_postLock);
    size_t at = 0;
    // A text of 300 characters goes out as 128, 128 and 44. One of exactly 128 stays a single
    // piece, and an empty text still posts one empty message.
    while (text.size() - at > kPiece) {
        PostWhole(h, filter, text.substr(at, kPiece));
        at += kPiece;
    }
    PostWhole(h, filter, text.substr(at));
}

void FilteredPost(const std::string& title, TQLTraceFilter filter, const char* format, va_list args) {
    int mask = g_cachedMask.load();
    if (mask == -1) {
        mask = tracelib::ReadMaskFromIni();
        g_cachedMask = mask;
    }
    // Tested before the window search and the formatting, so a text that is filtered out costs
    // little.
    if ((filter & mask) == 0) return;
    HWND h = VisibleWindow(title);
    if (!h) return;
    PostSplit(h, static_cast<WPARAM>(filter), tracelib::FormatText(format, args));
}

void UnfilteredPost(const std::string& title, const char* format, va_list args) {
    HWND h = VisibleWindow(title);
    if (!h) return;
    std::string text = tracelib::FormatText(format, args);
    // Such a text goes out whole, but it takes the same lock so that it cannot land between the
    // pieces of a split one.
    std::lock_guard<std::mutex> lk(g_postLock);
    PostWhole(h, 0, std::move(text));
}

}  // namespace

namespace tracelib {

std::string FormatText(const char* format, va_list args) {
    char buf[kFormatBuffer];
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    if (n < 0) return {};
    // vsnprintf returns the length the full text would have had, which may exceed the buffer; the
    // limit keeps the copy to the 2559 characters really written.
    return std::string(buf, std::min<size_t>(static_cast<size_t>(n), kFormatBuffer - 1));
}

void SetCachedMask(int mask) { g_cachedMask = mask; }

int ReadMaskFromIni() {
    std::string ini;
    GetINIFileName(ini);
    // Without the key the mask is 0, which lets no filtered text through.
    return static_cast<int>(GetPrivateProfileInt("PreferencesCaldrOperation", "TqlTraceFilter", 0, ini.c_str()));
}

void AddPending(HWND h, std::string* text) {
    std::lock_guard<std::mutex> lk(g_pendingLock);
    Pending()[h].insert(text);
}

bool TakePending(HWND h, std::string* text) {
    std::lock_guard<std::mutex> lk(g_pendingLock);
    auto it = Pending().find(h);
    // erase reports 1 to just one caller per recorded text, so two threads cannot both become its
    // owner.
    return it != Pending().end() && it->second.erase(text) == 1;
}

void ReleasePending(HWND h) {
    std::set<std::string*> texts;
    {
        std::lock_guard<std::mutex> lk(g_pendingLock);
        auto it = Pending().find(h);
        if (it == Pending().end()) return;
        // The texts leave the record under the lock and are deleted after it. From then on
        // TakePending returns false for them, which tells a late handler not to touch the pointer.
        texts.swap(it->second);
        Pending().erase(it);
    }
    for (std::string* t : texts) delete t;
}

}  // namespace tracelib

void tqlTraceDlg::PostMsg(const char* format, ...) {
    va_list a;
    va_start(a, format);
    UnfilteredPost(kTraceTitle, format, a);
    va_end(a);
}

void tqlTraceDlg::PostMsgToSpecificWindow(const std::string& title, const char* format, ...) {
    va_list a;
    va_start(a, format);
    UnfilteredPost(title, format, a);
    va_end(a);
}

void tqlTraceDlg::PostMsgWithFilter(TQLTraceFilter filter, const char* format, ...) {
    va_list a;
    va_start(a, format);
    FilteredPost(kTraceTitle, filter, format, a);
    va_end(a);
}

void tqlTraceDlg::PostMsgWithFilter(const std::string& title, TQLTraceFilter filter, const char* format, ...) {
    va_list a;
    va_start(a, format);
    FilteredPost(title, filter, format, a);
    va_end(a);
}

void tqlTraceDlg::PostTqlTraceFilterChange() { PostTqlTraceFilterChange(kTraceTitle); }

void tqlTraceDlg::PostTqlTraceFilterChange(const std::string& title) {
    // Unlike the text posts, this does not ask whether the window is visible, so a hidden one
    // hears of the change too.
    if (HWND h = FindWindow(nullptr, title.c_str())) PostMessage(h, g_msgFilter, 0, 0);
}

void tqlTraceDlg::PostTqlTraceOn(BOOL on) {
    if (HWND h = FindWindow(nullptr, kTraceTitle)) PostMessage(h, g_msgOn, static_cast<WPARAM>(on), 0);
}

namespace {
// Stores the mask that change() makes of the stored one and tells the window.
template <typename Change>
void ChangeStoredMask(Change change) {
    std::string ini;
    GetINIFileName(ini);
    // Starts from the stored mask and not the cached one, which may be -1 or out of date. The new
    // mask is written before the notice goes out, so a receiver that reads the file on the notice
    // finds it.
    int mask = tracelib::ReadMaskFromIni();
    WritePrivateProfileInt("PreferencesCaldrOperation", "TqlTraceFilter", change(mask), ini.c_str());
    tqlTraceDlg::PostTqlTraceFilterChange();
}
}  // namespace

void tqlTraceDlg::SetFilter(int bits) {
    ChangeStoredMask([bits](int mask) { return mask | bits; });
}

void tqlTraceDlg::ClearFilter(int bits) {
    ChangeStoredMask([bits](int mask) { return mask & ~bits; });
}

// Returns -1 as long as no mask has been read or set.
int tqlTraceDlg::GetFilter() { return g_cachedMask.load(); }

HWND tqlTraceDlg::FindDlg() { return FindWindow(nullptr, kTraceTitle); }

UINT tqlTraceDlg::MsgText() { return g_msgText; }
UINT tqlTraceDlg::MsgFilter() { return g_msgFilter; }
UINT tqlTraceDlg::MsgOn() { return g_msgOn; }

