// Two GUI-thread helpers of pages: a one-shot timer that dies with its page,
// and the wait cursor shown for the length of a scope.
#pragma once
#include "viewkit/ViewkitTypes.h"

#include <cstddef>
#include <functional>
#include <memory>

class QTimer;

namespace setup {

// A one-shot timer a page starts (the page rebuilds part of itself a moment
// later, once the control that asked for it has finished handling its
// change). Each shot has an id of its own, entered in a process-wide map
// from timer id to timer; the timer procedure `Fire` looks the id up, so a
// shot whose timer is gone does nothing. The timer is a member of its page:
// when the page dies the pending shot is cancelled and its id forgotten, so
// no shot ever reaches a page that no longer exists.
class PageTimer {
public:
    explicit PageTimer(std::function<void()> onFire);
    ~PageTimer();
    PageTimer(const PageTimer&) = delete;
    PageTimer& operator=(const PageTimer&) = delete;

    // Starts a shot in ms milliseconds, replacing a pending one; its id.
    UINT Start(int ms);
    // Cancels a pending shot.
    void Cancel();
    bool Pending() const { return m_id != 0; }
    UINT Id() const { return m_id; }

    // The timer procedure: for an id in the map, forgets the id and runs the
    // timer's action; an unknown id is ignored (false).
    static bool Fire(UINT id);
    // The shots pending in the process.
    static size_t PendingCount();

private:
    std::function<void()> m_onFire;
    std::unique_ptr<QTimer> m_timer;
    UINT m_id = 0;
};

// The wait cursor, shown while the scope lasts.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace setup
