// The trace window and its static posting operations. The posting operations
// work from any thread and any library: texts go to the window titled
// "tqlTrace" when it exists and is visible. The header stays free of Qt so
// that every library can trace.
//
// The window itself is a Qt dialog built from dialog template 2950 of the
// Trace resource module: a list of lines (37800), Clear (37801) and
// Start/Stop (37802). It receives the posted texts on the thread that
// created it, shows them and can append them to "Zentartemp.txt" in the
// user's own log folder (plat::PrivateLogFolder, mode 0600).
#pragma once
#include "platform/winmsg.h"
#include "platform/wintypes.h"
#include "trace/TraceFilter.h"

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QWidget;

class tqlTraceDlg {
public:
    enum { IDD = 2950, IDC_TRACE_LIST = 37800, IDC_CLEAR = 37801, IDC_START_STOP = 37802 };
    static constexpr size_t kMaxShownText = 500;  // longer received texts are dropped

    explicit tqlTraceDlg(QWidget* parent = nullptr);
    ~tqlTraceDlg();
    tqlTraceDlg(const tqlTraceDlg&) = delete;
    tqlTraceDlg& operator=(const tqlTraceDlg&) = delete;

    // Creates and shows the window once (later calls do nothing); empties
    // the log file. FALSE when the template cannot be loaded.
    BOOL DoModeless();
    BOOL DoModeless(const std::string& title);
    void StartTrace(int display, int logToFile);
    // Direct output from any thread, for holders of the object.
    void Msg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void MsgWithFilter(TQLTraceFilter filter, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Handlers (called by the window; public so that tests can drive them).
    void OnStartStop();
    void OnClear();
    LRESULT OnMsg(WPARAM filter, LPARAM text);
    LRESULT OnSetTqlTraceFilter(WPARAM, LPARAM);
    LRESULT OnSetTqlTraceON(WPARAM on, LPARAM);
    void OnCommandHelp();

    // State, for the program and for tests.
    QDialog* Dialog() const;
    HWND GetSafeHwnd() const;
    int IsCreated() const;
    int IsDisplaying() const;
    int IsLoggingToFile() const;
    int SuspendCount() const;
    int WindowFilter() const;
    std::string LogPath() const;
    std::vector<std::string> Lines() const;  // the shown lines, Windows-1252

    static void PostMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void PostMsgToSpecificWindow(const std::string& title, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static void PostMsgWithFilter(TQLTraceFilter filter, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static void PostMsgWithFilter(const std::string& title, TQLTraceFilter filter, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static void PostTqlTraceFilterChange();
    static void PostTqlTraceFilterChange(const std::string& title);
    static void PostTqlTraceOn(BOOL on);
    static void SetFilter(int bits);
    static void ClearFilter(int bits);
    static int GetFilter();
    static HWND FindDlg();

    // Registered message ids of "tqlTraceMsg", "tqlTraceFilter" and "tqlTraceON".
    static UINT MsgText();
    static UINT MsgFilter();
    static UINT MsgOn();

private:
    struct Impl;
    void Output(const std::string& text);
    void FormatAndOutput(const char* format, va_list args);
    std::unique_ptr<Impl> m;
};
