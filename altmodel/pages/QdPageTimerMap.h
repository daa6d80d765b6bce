// The timers of the register-mapped pages that poll on their own (the
// faults page's one-second timer): each timer id names the page that
// started it and the routine its ticks run. A tick of an id no longer in
// the map does nothing, so a page that stopped its timer (as it must before
// it goes) is never called again. Used on the GUI thread only: the ticks
// come from its event loop.
#pragma once
#include "platform/wintypes.h"

#include <cstddef>
#include <functional>

class QdPageTimerMap {
public:
    static constexpr UINT kPeriodMs = 1000;

    // Starts a timer for the page; its routine runs on every tick. The
    // timer's id, never 0.
    static WORD Start(const void* page, std::function<void()> routine, UINT periodMs = kPeriodMs);
    // Stops the timer and forgets its id; nothing for an id not in the map.
    // A routine may stop its own timer.
    static void Stop(WORD id);
    // The timer procedure: runs the routine of the page under the id.
    static void OnTimer(WORD id);
    // The page that started the timer; null for an id not in the map.
    static const void* PageOf(WORD id);
    static size_t Size();
};
