/*
 * Wraps a named mutex, or a process-local recursive mutex, behind counted Lock and Unlock calls,
 * and runs a timer on its own thread. The counters count attempts, so a Lock that times out is
 * counted too. Start shares a Timer block with the thread it creates; Kill sets the stop flag in
 * that block, wakes the thread and waits for it to end, unless the handler itself is calling.
 */
#include "netbus/MasterLock.h"

#include "platform/namedmutex.h"

#include <chrono>
#include <condition_variable>

// ---------------------------------------------------------------- MasterLock

MasterLock::MasterLock() = default;

MasterLock::~MasterLock() {
    if (m_mutex) {
        ++m_unlockCount;
        m_mutex->Unlock();
    }
}

void MasterLock::SetKey(const char* key) {
    m_key = key ? key : "";
    if (!m_mutex) m_mutex = std::make_unique<plat::NamedMutex>(m_key);
}

int MasterLock::Lock() {
    if (!m_mutex) return FALSE;
    ++m_lockCount;
    return m_mutex->Lock(m_lockTimeout) ? TRUE : FALSE;
}

int MasterLock::Unlock() {
    if (!m_mutex) return FALSE;
    ++m_unlockCount;
    m_mutex->Unlock();
    return TRUE;
}

// -------------------------------------------------------------- MbSyncAccess

MbSyncAccess::MbSyncAccess() = default;

MbSyncAccess::MbSyncAccess(const std::string& name) : m_mutex(std::make_unique<plat::NamedMutex>(name)) {}

MbSyncAccess::~MbSyncAccess() = default;  // the named mutex releases what it still holds

int MbSyncAccess::Lock() {
    ++m_lockCount;
    if (m_mutex) return m_mutex->Lock(m_lockTimeout) ? TRUE : FALSE;
    m_critical.lock();
    return TRUE;
}

int MbSyncAccess::Unlock() {
    ++m_unlockCount;
    if (m_mutex)
        m_mutex->Unlock();
    else
        m_critical.unlock();
    return TRUE;
}

// -------------------------------------------------------------- MbTimerEvent

struct MbTimerEvent::Timer {
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m; the thread reads it when it wakes and after each handler call.
    bool stop = false;
    std::thread thread;
};

namespace {
// Starts at 1 because a timer id of 0 stands for no running timer.
std::atomic<UINT> g_nextTimerId{1};
}

MbTimerEvent::MbTimerEvent() = default;

MbTimerEvent::~MbTimerEvent() { Kill(); }

BOOL MbTimerEvent::Start(UINT delayMs, UINT eventType) {
    // A second Start replaces the running timer; the old one is stopped so
    // that it can never call into an object that has moved on.
    Kill();
    auto timer = std::make_shared<Timer>();
    const UINT id = g_nextTimerId++;
    const bool periodic = (eventType & TIME_PERIODIC) != 0;
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    try {
        // The thread holds its own reference to the Timer block, so the block outlives
        // m_timer.reset() when a handler kills its timer.
        timer->thread = std::thread([timer, id, delayMs, periodic, self] {
            using Clock = std::chrono::steady_clock;
            auto next = Clock::now() + std::chrono::milliseconds(delayMs);
            std::unique_lock<std::mutex> lk(timer->m);
            for (;;) {
                if (timer->cv.wait_until(lk, next, [&] { return timer->stop; })) return;
                // The handler runs unlocked, since a Kill inside it or on another thread takes the
                // same mutex.
                lk.unlock();
                TimerProcedure(id, 0, self, 0, 0);
                lk.lock();
                if (!periodic || timer->stop) return;
                // A zero period counts as 1 ms, so the loop does not spin.
                next += std::chrono::milliseconds(delayMs == 0 ? 1 : delayMs);
                // Missed periods are dropped: with a 100 ms period, a handler that runs from 100
                // to 350 is called again at 350 and then at 450, not several times to catch up.
                if (next < Clock::now()) next = Clock::now();
            }
        });
    } catch (const std::system_error&) {
        return FALSE;
    }
    m_timer = timer;
    m_timerId = id;
    return TRUE;
}

BOOL MbTimerEvent::Kill() {
    if (m_timerId == 0 || !m_timer) {
        m_timerId = 0;
        return TRUE;
    }
    {
        std::lock_guard<std::mutex> g(m_timer->m);
        m_timer->stop = true;
    }
    m_timer->cv.notify_all();
    if (m_timer->thread.get_id() == std::this_thread::get_id())
        m_timer->thread.detach();  // killed from its own handler: it ends when the handler returns
    else if (m_timer->thread.joinable())
        m_timer->thread.join();
    m_timer.reset();
    m_timerId = 0;
    return TRUE;
}

void MbTimerEvent::TimerProcedure(UINT, UINT, uintptr_t user, uintptr_t, uintptr_t) {
    if (auto* self = reinterpret_cast<MbTimerEvent*>(user)) self->OnTimerEvent();
}
