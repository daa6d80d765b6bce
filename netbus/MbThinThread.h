// Base of every background worker: a thread that runs StartWork once, then
// DoWork every cycle, then EndWork, driven by a wake event (ends one cycle
// wait early), a run event (reset by HoldThread, set by ReleaseThread and
// Stop) and a done event (set when the loop and EndWork are over).
#pragma once
#include "platform/event.h"
#include "platform/wintypes.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Handle of a worker's thread; 0 when there is none.
using MbThreadHandle = uintptr_t;

// Thread priorities in the platform's numbering.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr DWORD CREATE_SUSPENDED = 0x4;

class MbThinThread {
public:
    enum enumThreadState : int {
        eConstructed = 0,
        eCreated = 1,
        eEntered = 2,
        eStarting = 3,
        eStartWork = 4,
        eWaitCycle = 5,
        eDoWork = 6,
        eHeld = 7,
        eEndWork = 8,
        eEnded = 9,
        eLeaving = 10,
        eDestroyed = 11,
    };

    explicit MbThinThread(int tag = 0);
    // A worker still running here is told to stop and waited for, but the
    // derived members its steps use are gone by now: every concrete worker
    // stops and joins its thread in its own destructor (JoinThread).
    virtual ~MbThinThread();
    MbThinThread(const MbThinThread&) = delete;
    MbThinThread& operator=(const MbThinThread&) = delete;

    // Starts the worker; returns its handle (0 when no thread could be made).
    // Creation flags, stack size and security attributes are accepted for
    // the callers' sake; a thread always starts running at once.
    MbThreadHandle CreateThread(DWORD creationFlags, UINT stackSize, void* securityAttributes, UINT cycleMs);
    void Stop();
    void HoldThread();
    void ReleaseThread();
    // Suspension is cooperative: a suspended worker stops before its next
    // pass and goes on at ResumeThread.
    DWORD SuspendThread();
    DWORD ResumeThread();
    // Ends a worker at the end of its current step (threads are never
    // killed; every step of the system's workers is bounded by its time-outs)
    // and waits until its thread has left. The worker calls no further step,
    // EndWork included, and does not signal the done event. Called on the
    // worker's own thread it does not wait; no other worker starts on the
    // object until that thread has left.
    void DestroyThread();
    // TRUE while a worker thread of this object still runs.
    int IsThreadAlive() const;
    int SetThreadPriority(int priority);
    int GetThreadPriority() const;
    int IsThreadInRunState() const;
    int IsBusy() const;
    MbThreadHandle GetHandle() const;
    enumThreadState GetThreadState() const;
    int GetTag() const { return m_tag; }
    // The done event: signalled when the loop and EndWork have finished.
    plat::Event& GetDoneEvent();
    static void DoEvents();

protected:
    virtual void StartWork() {}
    virtual void DoWork() = 0;
    virtual void EndWork() {}

    static DWORD Start(void* object);
    int Run();
    void KillThread2();
    // Waits until this object's worker thread has left its entry routine
    // (EndWork included, unless DestroyThread skipped it); returns at once
    // when there is none or when called on that thread. Messages sent or
    // posted to the calling thread are delivered meanwhile, so a worker that
    // is sending to a window of the caller cannot hold the wait. Stop the
    // worker first (the derived class's own Stop where it has one).
    void JoinThread();
    int GetCycleTime() const;
    void SetCycleTime(int ms);
    plat::Event& GetEvent();
    long test();

private:
    struct Shared;
    int m_tag;
    std::shared_ptr<Shared> m_shared;
};
