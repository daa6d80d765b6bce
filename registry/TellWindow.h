// Tells a window at once when it belongs to the calling thread, and by
// posted message otherwise: the registry's lock is held while it tells, and
// waiting there for another thread's window could deadlock with that thread.
#pragma once
#include "platform/winmsg.h"

inline void TellWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    plat::Window* w = WindowFromHandle(window);
    if (!w) return;
    if (w->OwnerThreadId() == plat::CurrentThreadId()) SendMessage(window, message, wParam, lParam);
    else PostMessage(window, message, wParam, lParam);
}
