/*
 * Builds a recursive mutex and a counting semaphore from a count, a std::mutex and a condition
 * variable, and passes an event's calls on to its plat::Event. In the first two, m_lock guards
 * only the bookkeeping and is released while a thread waits. A Lock that times out leaves the
 * count as it was.
 */
#include "platform/syncobjects.h"

#include <chrono>

namespace {
template <typename Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD timeoutMs, Pred pred) {
    if (timeoutMs == INFINITE) {
        cv.wait(lock, pred);
        return true;
    }
    // The condition is tested before any sleep, so a timeout of 0 is a plain try.
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}
}  // namespace

CMutex::CMutex(BOOL initiallyOwn, const char* name) : CSyncObject(name) {
    if (initiallyOwn) Lock(INFINITE);
}

BOOL CMutex::Lock(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    std::thread::id me = std::this_thread::get_id();
    // The owner only counts deeper: two Locks need two Unlocks before another thread gets in.
    if (m_count > 0 && m_owner == me) {
        ++m_count;
        return TRUE;
    }
    if (!WaitFor(m_cv, lock, timeoutMs, [this] { return m_count == 0; })) return FALSE;
    m_owner = me;
    m_count = 1;
    return TRUE;
}

BOOL CMutex::Unlock() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_count == 0 || m_owner != std::this_thread::get_id()) return FALSE;
    if (--m_count == 0) {
        m_owner = std::thread::id();
        m_cv.notify_one();
    }
    return TRUE;
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, const char* name)
    : CSyncObject(name), m_event(manualReset != FALSE, initiallyOwn != FALSE) {}

BOOL CEvent::SetEvent() {
    m_event.Set();
    return TRUE;
}

BOOL CEvent::ResetEvent() {
    m_event.Reset();
    return TRUE;
}

BOOL CEvent::Lock(DWORD timeoutMs) { return m_event.Wait(timeoutMs) == WAIT_OBJECT_0; }

CSemaphore::CSemaphore(long initialCount, long maxCount, const char* name)
    : CSyncObject(name), m_count(initialCount), m_max(maxCount) {}

BOOL CSemaphore::Lock(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!WaitFor(m_cv, lock, timeoutMs, [this] { return m_count > 0; })) return FALSE;
    --m_count;
    return TRUE;
}

BOOL CSemaphore::Unlock(long count, long* previousCount) {
    std::lock_guard<std::mutex> lock(m_lock);
    // With a maximum of 3 and a count of 2, releasing 2 is refused, since 4 would pass it.
    if (count <= 0 || m_count + count > m_max) return FALSE;
    if (previousCount) *previousCount = m_count;
    m_count += count;
    m_cv.notify_all();
    return TRUE;
}
