// State shared inside the trace library by the posting operations and the
// trace window (not for other libraries).
#pragma once
#include "platform/winmsg.h"

#include <cstdarg>
#include <cstddef>
#include <string>

namespace tracelib {

// Texts are formatted into a buffer of this size: longer output is cut to
// one character less.
constexpr size_t kFormatBuffer = 2560;
std::string FormatText(const char* format, va_list args);

// The process-wide cached filter mask (-1: not read from the INI file yet).
void SetCachedMask(int mask);
int ReadMaskFromIni();

// Texts posted to a window and not yet handled belong to that window's
// record until the window takes them (OnMsg) or goes (ReleasePending).
void AddPending(HWND h, std::string* text);
// True when text was pending for h and is now the caller's.
bool TakePending(HWND h, std::string* text);
// Frees every text still queued for h (after h stopped receiving).
void ReleasePending(HWND h);

}  // namespace tracelib
