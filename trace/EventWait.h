// A wait on the GUI thread that keeps the windows alive without spinning.
#pragma once
#include <functional>

// Keeps the window alive until done() holds (when given) or ms pass: the
// window system's events and timers are delivered as they come, and between
// them the thread sleeps, looking at done() at least every pollMs (for what
// another thread changes without an event). True when done() held; false
// at once without an application.
bool ProcessEventsUntil(const std::function<bool()>& done, int ms, int pollMs = 20);
