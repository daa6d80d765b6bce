/*
 * Implements events as flags under one shared mutex, with a condition variable for each wait. A
 * wait registers its Waiter with the events it names, then tests and takes them under the lock,
 * sleeping in between. Set raises the flag and wakes the registered waiters, which test again for
 * themselves.
 */
#include "platform/event.h"

#include <algorithm>
#include <chrono>

namespace plat {

namespace {
// One lock for all events keeps waits on several events free of lock-order problems.
std::mutex& EventLock() {
    static std::mutex m;
    return m;
}
}  // namespace

struct Event::Waiter {
    std::condition_variable cv;
};

Event::Event(bool manualReset, bool initialState) : m_manual(manualReset), m_state(initialState) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard<std::mutex> lk(EventLock());
    m_state = true;
    // Of several waiters on an auto-reset event, the first to get the lock takes it; the others
    // find it reset and sleep on.
    for (Waiter* w : m_waiters) w->cv.notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lk(EventLock());
    m_state = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lk(EventLock());
    return m_state;
}

bool Event::TryTake() {
    if (!m_state) return false;
    if (!m_manual) m_state = false;
    return true;
}

DWORD Event::Wait(DWORD timeoutMs) {
    Event* self = this;
    return WaitForMultiple({self}, false, timeoutMs);
}

DWORD Event::WaitForMultiple(const std::vector<Event*>& events, bool waitAll, DWORD timeoutMs) {
    if (events.empty()) return WAIT_FAILED;
    std::unique_lock<std::mutex> lk(EventLock());
    Waiter w;
    for (Event* e : events) e->m_waiters.push_back(&w);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    DWORD result = WAIT_TIMEOUT;
    // Takes the events when the wait is satisfied and sets result.
    auto satisfied = [&] {
        if (waitAll) {
            // Nothing is taken until all are set, so an incomplete wait consumes no auto-reset
            // event.
            if (!std::all_of(events.begin(), events.end(), [](Event* e) { return e->m_state; })) return false;
            for (Event* e : events) e->TryTake();
            result = WAIT_OBJECT_0;
            return true;
        }
        // The lowest index wins: with events 1 and 2 set, 1 is taken and 2 stays set.
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->TryTake()) {
                result = WAIT_OBJECT_0 + static_cast<DWORD>(i);
                return true;
            }
        }
        return false;
    };
    while (!satisfied()) {
        if (timeoutMs == INFINITE) {
            w.cv.wait(lk);
        } else if (w.cv.wait_until(lk, deadline) == std::cv_status::timeout) {
            satisfied();  // one last look: a Set may have raced with the time-out
            break;
        }
    }
    // The Waiter is on this stack, so its pointers must go before the lock does.
    for (Event* e : events) {
        auto& v = e->m_waiters;
        v.erase(std::remove(v.begin(), v.end(), &w), v.end());
    }
    return result;
}

}  // namespace plat
