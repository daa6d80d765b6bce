// Locks shared by name between threads and processes, a process-local lock,
// and a one-shot or periodic timer whose handler runs on a timer thread.
#pragma once
#include "platform/wintypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plat { class NamedMutex; }

// A lock on a named system mutex. Threads of this process and other processes
// that use the same key exclude each other; the holding thread may lock again.
class MasterLock {
public:
    MasterLock();
    virtual ~MasterLock();
    MasterLock(const MasterLock&) = delete;
    MasterLock& operator=(const MasterLock&) = delete;

    void SetKey(const char* key);
    const std::string& GetKey() const { return m_key; }
    void LockTimeOut(DWORD ms) { m_lockTimeout = ms; }
    DWORD LockTimeOut() const { return m_lockTimeout; }
    int Lock();    // TRUE when acquired within the lock time-out
    int Unlock();  // FALSE without a key
    DWORD NumOfLocks() const { return m_lockCount; }
    DWORD NumOfUnlocks() const { return m_unlockCount; }

private:
    std::string m_key;
    DWORD m_lockTimeout = 1000;
    std::atomic<DWORD> m_lockCount{0};
    std::atomic<DWORD> m_unlockCount{0};
    std::unique_ptr<plat::NamedMutex> m_mutex;
};

// A lock that is either a named system mutex (with a time-out) or a
// process-local critical section (without one).
class MbSyncAccess {
public:
    MbSyncAccess();
    explicit MbSyncAccess(const std::string& name);
    virtual ~MbSyncAccess();
    MbSyncAccess(const MbSyncAccess&) = delete;
    MbSyncAccess& operator=(const MbSyncAccess&) = delete;

    int Lock();
    int Unlock();
    DWORD NumOfLocks() const { return m_lockCount; }
    DWORD NumOfUnlocks() const { return m_unlockCount; }
    void LockTimeOut(DWORD ms) { m_lockTimeout = ms; }
    DWORD LockTimeOut() const { return m_lockTimeout; }

private:
    std::recursive_mutex m_critical;
    std::unique_ptr<plat::NamedMutex> m_mutex;
    std::atomic<DWORD> m_lockCount{0};
    std::atomic<DWORD> m_unlockCount{0};
    DWORD m_lockTimeout = 1000;
};

// Timer kinds of MbTimerEvent::Start.
constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;

// A timer that calls OnTimerEvent after a delay, once or periodically, on a
// thread of its own (never the thread that called Start).
class MbTimerEvent {
public:
    MbTimerEvent();
    virtual ~MbTimerEvent();
    MbTimerEvent(const MbTimerEvent&) = delete;
    MbTimerEvent& operator=(const MbTimerEvent&) = delete;

    BOOL Start(UINT delayMs, UINT eventType);
    BOOL Kill();
    UINT TimerId() const { return m_timerId; }

    virtual void OnTimerEvent() = 0;
    // Calls OnTimerEvent of the object passed as user data.
    static void TimerProcedure(UINT timerId, UINT msg, uintptr_t user, uintptr_t dw1, uintptr_t dw2);

private:
    struct Timer;
    UINT m_timerId = 0;
    std::shared_ptr<Timer> m_timer;
};
