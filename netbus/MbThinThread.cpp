#include "netbus/MbThinThread.h"

#include "platform/winmsg.h"
#include "trace/tqlTraceDlg.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// Everything the worker thread touches lives here, shared between the object
// and the thread: the thread's last statements (signalling the done and exit
// events) may run while the owner, woken by them, already destroys the object.
struct MbThinThread::Shared {
    std::atomic<MbThinThread*> object{nullptr};
    std::atomic<int> hold{0};
    std::atomic<int> state{eConstructed};
    std::unique_ptr<plat::Event> wake;
    std::unique_ptr<plat::Event> run;
    std::unique_ptr<plat::Event> done;
    // Manual-reset, signalled while no thread runs: the last thing a thread does.
    std::unique_ptr<plat::Event> exited;
    std::atomic<int> cycle{0};
    std::atomic<int> stop{0};
    std::atomic<int> busy{0};
    std::atomic<MbThreadHandle> handle{0};
    std::atomic<DWORD> suspendCount{static_cast<DWORD>(-1)};
    // Set by DestroyThread: the worker runs no further step.
    std::atomic<bool> abandoned{false};
    // Set from CreateThread until the worker's entry function returns.
    std::atomic<bool> alive{false};
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
    std::atomic<pid_t> tid{0};
    // Cooperative suspension.
    std::mutex suspendLock;
    std::condition_variable suspendCv;
    bool suspended = false;

    void WaitWhileSuspended() {
        std::unique_lock<std::mutex> lk(suspendLock);
        suspendCv.wait(lk, [&] { return !suspended || stop.load() || abandoned.load(); });
    }
    static int Loop(const std::shared_ptr<Shared>& sh);
    static DWORD Entry(const std::shared_ptr<Shared>& sh);
};

namespace {
std::atomic<MbThreadHandle> g_nextHandle{1};
}

MbThinThread::MbThinThread(int tag) : m_tag(tag), m_shared(std::make_shared<Shared>()) {
    m_shared->object = this;
    m_shared->wake = std::make_unique<plat::Event>(false, false);
    m_shared->run = std::make_unique<plat::Event>(true, true);
    m_shared->done = std::make_unique<plat::Event>(true, true);
    m_shared->exited = std::make_unique<plat::Event>(true, true);
}

MbThinThread::~MbThinThread() {
    // Concrete workers have joined their thread by now. Should one forget,
    // the worker is told to stop, calls nothing more on this object once its
    // current step is over, and is waited for.
    m_shared->object = nullptr;
    if (m_shared->alive) {
        Stop();
        JoinThread();
    }
}

int MbThinThread::Shared::Loop(const std::shared_ptr<Shared>& sh) {
    Shared& s = *sh;
    s.state = eStarting;
    if (!s.wake || !s.run) {
        s.busy = 0;
        s.state = eEnded;
        return 0;
    }
    // An error that left a step would end the whole program: it is reported,
    // and the worker ends its work as if told to stop (EndWork still runs).
    auto step = [&](void (MbThinThread::*fn)(), const char* name) {
        if (s.abandoned) return;
        MbThinThread* o = s.object.load();
        if (!o) return;
        const int tag = o->m_tag;
        std::string failure;
        try {
            (o->*fn)();
            return;
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "an error that carries no text";
        }
        s.stop = 1;
        tqlTraceDlg::PostMsg("[MbThinThread] worker %d: %s ended by %s; the worker stops", tag, name, failure.c_str());
    };
    s.state = eStartWork;
    step(&MbThinThread::StartWork, "StartWork");
    for (;;) {
        if (s.abandoned) return 0;
        if (s.hold) s.state = eHeld;
        if (s.run->Wait(100) == WAIT_OBJECT_0) {
            s.WaitWhileSuspended();
            if (s.abandoned) return 0;
            s.state = eDoWork;
            if (s.stop) break;
            step(&MbThinThread::DoWork, "DoWork");
            if (s.stop || s.abandoned) break;
            s.state = eWaitCycle;
            s.wake->Wait(static_cast<DWORD>(std::max(0, s.cycle.load())));
        }
        if (s.stop) break;
    }
    if (s.abandoned) return 0;
    s.state = eEndWork;
    step(&MbThinThread::EndWork, "EndWork");
    s.state = eEnded;
    s.busy = 0;
    return 0;
}

DWORD MbThinThread::Shared::Entry(const std::shared_ptr<Shared>& sh) {
    Shared& s = *sh;
    s.tid = static_cast<pid_t>(syscall(SYS_gettid));
    s.state = eEntered;
    Loop(sh);
    if (!s.abandoned) {
        s.state = eLeaving;
        s.handle = 0;
    }
    s.alive = false;
    if (!s.abandoned) s.done->Set();
    s.exited->Set();  // the last thing the worker does
    return 0;
}

DWORD MbThinThread::Start(void* object) {
    auto* self = static_cast<MbThinThread*>(object);
    if (!self) return 0;
    return Shared::Entry(self->m_shared);
}

int MbThinThread::Run() { return Shared::Loop(m_shared); }

MbThreadHandle MbThinThread::CreateThread(DWORD, UINT, void*, UINT cycleMs) {
    Shared& s = *m_shared;
    if (s.abandoned && s.alive) {
        // A worker that ended itself is still leaving: a second worker on the
        // same object would run beside it.
        tqlTraceDlg::PostMsg("[MbThinThread::CreateThread] the ended worker of this object is still leaving; no new thread started");
        return 0;
    }
    s.alive = true;
    s.busy = 1;
    s.stop = 0;
    s.abandoned = false;
    s.cycle = static_cast<int>(cycleMs);
    s.suspendCount = static_cast<DWORD>(-1);
    {
        std::lock_guard<std::mutex> g(s.suspendLock);
        s.suspended = false;
    }
    s.done->Reset();
    s.exited->Reset();
    s.tid = 0;
    const MbThreadHandle h = g_nextHandle++;
    s.handle = h;
    s.state = eCreated;  // set before the thread can move it on
    try {
        std::shared_ptr<Shared> sh = m_shared;
        std::thread([sh] { Shared::Entry(sh); }).detach();
    } catch (const std::system_error&) {
        s.handle = 0;
        s.busy = 0;
        s.alive = false;
        s.exited->Set();
        return 0;
    }
    return h;
}

void MbThinThread::Stop() {
    Shared& s = *m_shared;
    s.stop = 1;
    s.wake->Set();
    s.run->Set();
    std::lock_guard<std::mutex> g(s.suspendLock);
    s.suspendCv.notify_all();
}

void MbThinThread::HoldThread() {
    m_shared->run->Reset();
    m_shared->hold = 1;
}

void MbThinThread::ReleaseThread() {
    m_shared->run->Set();
    m_shared->hold = 0;
}

DWORD MbThinThread::SuspendThread() {
    Shared& s = *m_shared;
    if (!s.busy) return 0;
    if (s.suspendCount != static_cast<DWORD>(-1)) return s.suspendCount;
    {
        std::lock_guard<std::mutex> g(s.suspendLock);
        s.suspended = true;
    }
    s.suspendCount = 0;  // the previous count of a running thread
    return 0;
}

DWORD MbThinThread::ResumeThread() {
    Shared& s = *m_shared;
    if (!s.busy) return 0;
    if (s.suspendCount != static_cast<DWORD>(-1)) {
        {
            std::lock_guard<std::mutex> g(s.suspendLock);
            s.suspended = false;
        }
        s.suspendCv.notify_all();
        s.suspendCount = 1;  // what the thread's count was before this resume
        if (s.suspendCount == 1) s.suspendCount = static_cast<DWORD>(-1);
    }
    return s.suspendCount;
}

void MbThinThread::DestroyThread() {
    Shared& s = *m_shared;
    const MbThreadHandle h = s.handle;
    if (h == 0) return;
    const int was = s.state;
    s.abandoned = true;
    Stop();
    JoinThread();
    s.handle = 0;
    s.busy = 0;
    s.state = eDestroyed;
    tqlTraceDlg::PostMsg("[MbThinThread::DestroyThread] worker thread %lu ended in state %d without its end step",
                         static_cast<unsigned long>(h), was);
}

void MbThinThread::JoinThread() {
    Shared& s = *m_shared;
    if (!s.alive) return;
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    // The worker's id is set by its first statement; until then it is not this thread.
    if (s.tid.load() == self) return;
    while (s.exited->Wait(5) != WAIT_OBJECT_0) plat::PumpMessages();
}

int MbThinThread::SetThreadPriority(int priority) {
    Shared& s = *m_shared;
    if (s.handle == 0 || s.tid == 0) return FALSE;
    // Thread priorities map onto the thread's nice value.
    int nice = priority <= THREAD_PRIORITY_IDLE ? 19 : priority >= THREAD_PRIORITY_TIME_CRITICAL ? -20 : -priority * 5;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(s.tid.load()), nice) != 0) return FALSE;
    s.priority = priority;
    return TRUE;
}

int MbThinThread::GetThreadPriority() const { return m_shared->priority; }

int MbThinThread::IsThreadInRunState() const {
    int st = m_shared->state;
    return (st == eWaitCycle || st == eDoWork) ? TRUE : FALSE;
}

int MbThinThread::IsBusy() const { return m_shared->busy; }
int MbThinThread::IsThreadAlive() const { return m_shared->alive ? TRUE : FALSE; }
MbThreadHandle MbThinThread::GetHandle() const { return m_shared->handle; }
MbThinThread::enumThreadState MbThinThread::GetThreadState() const {
    return static_cast<enumThreadState>(m_shared->state.load());
}
plat::Event& MbThinThread::GetDoneEvent() { return *m_shared->done; }

void MbThinThread::DoEvents() { plat::PumpOneMessage(); }

void MbThinThread::KillThread2() {
    Stop();
    m_shared->done->Wait(INFINITE);
}

int MbThinThread::GetCycleTime() const { return m_shared->cycle; }
void MbThinThread::SetCycleTime(int ms) { m_shared->cycle = ms; }
plat::Event& MbThinThread::GetEvent() { return *m_shared->wake; }

long MbThinThread::test() {
    tqlTraceDlg::PostMsg("Test");
    return 0;
}
