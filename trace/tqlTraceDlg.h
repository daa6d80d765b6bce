// The trace window and its static posting operations. The posting operations
// work from any thread and any library: texts go to the window titled
// "tqlTrace" when it exists and is visible. The header stays free of Qt so
// that every library can trace.
#pragma once
#include "platform/winmsg.h"
#include "platform/wintypes.h"
#include "trace/TraceFilter.h"

#include <string>

class tqlTraceDlg {
public:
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
};
