// Window timers: SetTimer posts WM_TIMER (wParam = timer id, lParam = the
// timer procedure, may be null) to the window every elapse milliseconds
// until KillTimer; delivery goes through the owner thread's message queue.
#pragma once
#include "platform/winmsg.h"
#include "platform/wintypes.h"

using UINT_PTR = uintptr_t;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Returns the timer id (the given id when a window is given, a fresh non-zero
// id otherwise), 0 on failure. Setting an existing (window, id) replaces it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
