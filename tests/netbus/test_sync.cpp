// Worker threads, named locks, the timer and the stopwatch.
#include "netbus/MasterLock.h"
#include "netbus/MbPerformanceCounter.h"
#include "netbus/MbThinThread.h"
#include "platform/event.h"
#include "tests/thread_probe.h"
#include "trace_capture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

template <class F>
bool WaitUntil(F f, std::chrono::milliseconds limit = 60000ms) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (f()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return f();
}

using probe::Blocks;
using probe::OwnThreadId;
using probe::Sleeping;
using probe::WentRound;

// A worker whose steps count themselves and wait at a gate the test opens
// (both gates start open).
class Worker : public MbThinThread {
public:
    Worker() : MbThinThread(0) {}
    ~Worker() override {
        startGate.Set();
        workGate.Set();
        Stop();
        JoinThread();
    }
    std::atomic<int> starts{0}, works{0}, ends{0};
    std::atomic<pid_t> tid{0};  // the kernel's id of the worker's thread
    plat::Event startGate{true, true}, workGate{true, true};
    using MbThinThread::GetEvent;
    using MbThinThread::KillThread2;

protected:
    void StartWork() override {
        tid = OwnThreadId();
        ++starts;
        startGate.Wait();
    }
    void DoWork() override {
        ++works;
        workGate.Wait();
    }
    void EndWork() override { ++ends; }
};

// A worker one of whose steps fails with an error, of the standard kind or not.
class FailingWorker : public MbThinThread {
public:
    enum Step { kStart, kWork, kEnd };
    FailingWorker(Step step, bool standard) : MbThinThread(7), m_step(step), m_standard(standard) {}
    ~FailingWorker() override {
        Stop();
        JoinThread();
    }
    std::atomic<int> works{0}, ends{0};

protected:
    void StartWork() override { Fail(kStart); }
    void DoWork() override {
        ++works;
        Fail(kWork);
    }
    void EndWork() override {
        ++ends;
        Fail(kEnd);
    }

private:
    void Fail(Step at) const {
        if (at != m_step) return;
        if (m_standard) throw std::runtime_error("the link broke");
        throw 42;
    }
    Step m_step;
    bool m_standard;
};

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

std::string UniqueKey(const char* base) { return std::string(base) + "-" + std::to_string(getpid()); }

}  // namespace

TEST(ThinThread, RunsStartWorkEndAndSignalsDone) {
    Worker w;
    EXPECT_EQ(w.GetThreadState(), MbThinThread::eConstructed);
    EXPECT_TRUE(w.GetDoneEvent().IsSet());
    EXPECT_NE(w.CreateThread(0, 0, nullptr, 1), 0u);
    EXPECT_TRUE(w.IsBusy());
    ASSERT_TRUE(WaitUntil([&] { return w.works >= 3; }));
    EXPECT_TRUE(w.IsThreadInRunState());
    w.KillThread2();
    EXPECT_EQ(w.starts, 1);
    EXPECT_EQ(w.ends, 1);
    EXPECT_FALSE(w.IsBusy());
    EXPECT_EQ(w.GetThreadState(), MbThinThread::eLeaving);
    EXPECT_EQ(w.GetHandle(), 0u);
    // The same object starts a new thread afterwards.
    EXPECT_NE(w.CreateThread(0, 0, nullptr, 1), 0u);
    ASSERT_TRUE(WaitUntil([&] { return w.starts == 2; }));
    w.Stop();
    ASSERT_EQ(w.GetDoneEvent().Wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(w.ends, 2);
}

TEST(ThinThread, AStepThatFailsIsReportedAndEndsTheWorkerCleanly) {
    struct Case {
        FailingWorker::Step step;
        bool standard;
        bool doWorkRuns;
        const char* report;
    } cases[] = {
        {FailingWorker::kStart, true, false, "[MbThinThread] worker 7: StartWork ended by the link broke; the worker stops"},
        {FailingWorker::kWork, false, true,
         "[MbThinThread] worker 7: DoWork ended by an error that carries no text; the worker stops"},
        {FailingWorker::kEnd, true, true, "[MbThinThread] worker 7: EndWork ended by the link broke; the worker stops"},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        FailingWorker w(c.step, c.standard);
        ASSERT_NE(w.CreateThread(0, 0, nullptr, 1), 0u);
        if (c.step == FailingWorker::kEnd) {
            // Nothing fails before the end: the worker cycles until it is told to stop.
            ASSERT_TRUE(WaitUntil([&] { return w.works > 0; }, 60000ms));
            w.Stop();
        }
        ASSERT_EQ(w.GetDoneEvent().Wait(60000), WAIT_OBJECT_0) << c.report;
        EXPECT_EQ(w.works > 0, c.doWorkRuns) << c.report;
        EXPECT_EQ(w.ends, 1) << c.report;
        EXPECT_EQ(w.GetThreadState(), MbThinThread::eLeaving) << c.report;
        EXPECT_EQ(trace.Count(c.report), 1) << c.report;
    }
}

TEST(ThinThread, StopDuringStartWorkSkipsDoWork) {
    Worker w;
    w.startGate.Reset();
    w.CreateThread(0, 0, nullptr, 1);
    ASSERT_TRUE(WaitUntil([&] { return w.GetThreadState() == MbThinThread::eStartWork && w.starts == 1; }));
    EXPECT_FALSE(w.IsThreadInRunState());
    w.Stop();
    w.startGate.Set();
    ASSERT_EQ(w.GetDoneEvent().Wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(w.starts, 1);
    EXPECT_EQ(w.works, 0);
    EXPECT_EQ(w.ends, 1);
    EXPECT_EQ(w.GetThreadState(), MbThinThread::eLeaving);
    EXPECT_FALSE(w.IsBusy());
}

TEST(ThinThread, HoldWaitsForTheRunningStepAndReleaseResumesAtOnce) {
    Worker w;
    w.workGate.Reset();
    w.CreateThread(0, 0, nullptr, 1);
    ASSERT_TRUE(WaitUntil([&] { return w.GetThreadState() == MbThinThread::eDoWork && w.works == 1; }));
    w.HoldThread();
    EXPECT_EQ(w.GetThreadState(), MbThinThread::eDoWork);  // the running step is not cut short
    w.workGate.Set();
    ASSERT_TRUE(WaitUntil([&] { return w.GetThreadState() == MbThinThread::eHeld; }));
    EXPECT_FALSE(w.IsThreadInRunState());
    const int held = w.works;
    EXPECT_EQ(held, 1);  // the running DoWork completed, no further one began
    // The held worker waits in rounds of 100 ms; after it has gone round
    // several times there is still no step.
    ASSERT_TRUE(WentRound(w.tid, Blocks(w.tid), 3));
    EXPECT_EQ(w.GetThreadState(), MbThinThread::eHeld);
    EXPECT_EQ(w.works, held);
    w.ReleaseThread();
    ASSERT_TRUE(WaitUntil([&] { return w.works > held; }));
    // Stop on a held worker ends its wait and the worker.
    w.HoldThread();
    ASSERT_TRUE(WaitUntil([&] { return w.GetThreadState() == MbThinThread::eHeld; }));
    w.Stop();
    ASSERT_EQ(w.GetDoneEvent().Wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(w.ends, 1);
}

TEST(ThinThread, StopCutsALongCycleWaitAndWakeEndsOneWait) {
    // A cycle far longer than any wait below: only the events can end it.
    constexpr UINT kHourMs = 3600 * 1000;
    Worker w;
    w.CreateThread(0, 0, nullptr, kHourMs);
    ASSERT_TRUE(WaitUntil([&] { return w.works == 1 && w.GetThreadState() == MbThinThread::eWaitCycle; }));
    w.GetEvent().Set();  // one early wake: one more DoWork
    ASSERT_TRUE(WaitUntil([&] { return w.works == 2 && w.GetThreadState() == MbThinThread::eWaitCycle; }));
    w.Stop();
    ASSERT_EQ(w.GetDoneEvent().Wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(w.works, 2);
}

TEST(ThinThread, SuspendTwiceResumeOnce) {
    // A cycle far longer than the test: only the wake event starts a next pass.
    constexpr UINT kHourMs = 3600 * 1000;
    Worker w;
    EXPECT_EQ(w.SuspendThread(), 0u);  // no thread
    EXPECT_EQ(w.ResumeThread(), 0u);
    w.workGate.Reset();
    w.CreateThread(0, 0, nullptr, kHourMs);
    ASSERT_TRUE(WaitUntil([&] { return w.works == 1 && w.GetThreadState() == MbThinThread::eDoWork; }));
    EXPECT_EQ(w.SuspendThread(), 0u);
    EXPECT_EQ(w.SuspendThread(), 0u);  // nothing more is suspended
    // The running step ends; the suspension takes hold before the next one.
    w.workGate.Set();
    ASSERT_TRUE(WaitUntil([&] { return w.GetThreadState() == MbThinThread::eWaitCycle; }));
    w.GetEvent().Set();
    // The worker has taken the wake and left its cycle wait once the event is
    // clear; asleep after that, it is parked where the suspension holds it
    // (unsuspended, it would have run DoWork before it slept again).
    ASSERT_TRUE(WaitUntil([&] { return !w.GetEvent().IsSet() && Sleeping(w.tid); }));
    EXPECT_EQ(w.works, 1);
    EXPECT_EQ(w.ResumeThread(), static_cast<DWORD>(-1));
    ASSERT_TRUE(WaitUntil([&] { return w.works == 2; }));
    w.KillThread2();
}

// DestroyThread ends the worker once its running step is over and waits for
// that: no end step, no done event; the object can start a worker again.
TEST(ThinThread, DestroyThreadEndsTheWorkerAfterItsStep) {
    Worker none;
    none.DestroyThread();  // no thread: nothing happens
    EXPECT_EQ(none.GetThreadState(), MbThinThread::eConstructed);

    Worker w;
    w.workGate.Reset();
    ASSERT_NE(w.CreateThread(0, 0, nullptr, 1), 0u);
    ASSERT_TRUE(WaitUntil([&] { return w.works == 1 && w.GetThreadState() == MbThinThread::eDoWork; }));
    std::promise<std::pair<pid_t, long>> caller;
    auto destroyed = std::async(std::launch::async, [&] {
        caller.set_value({OwnThreadId(), Blocks(OwnThreadId())});
        w.DestroyThread();
    });
    // The step still runs: the caller goes round its wait for the worker
    // without returning.
    const auto [id, from] = caller.get_future().get();
    EXPECT_TRUE(WentRound(id, from, 3));
    EXPECT_EQ(destroyed.wait_for(0s), std::future_status::timeout);
    w.workGate.Set();
    destroyed.get();
    EXPECT_FALSE(w.IsThreadAlive());
    EXPECT_EQ(w.GetThreadState(), MbThinThread::eDestroyed);
    EXPECT_FALSE(w.IsBusy());
    EXPECT_EQ(w.GetHandle(), 0u);
    EXPECT_EQ(w.works, 1);
    EXPECT_EQ(w.ends, 0);
    EXPECT_FALSE(w.GetDoneEvent().IsSet());

    ASSERT_NE(w.CreateThread(0, 0, nullptr, 1), 0u);
    ASSERT_TRUE(WaitUntil([&] { return w.works > 1; }));
    w.KillThread2();
    EXPECT_EQ(w.ends, 1);
}

// A worker deleted while its DoWork runs: the concrete class joins the thread
// before its members go, so the step ends on live memory (ASan watches).
TEST(ThinThread, DeletingAWorkerDuringItsStepWaitsForTheStep) {
    struct StepSignals {
        plat::Event entered{true, false};
        plat::Event gate{true, false};
        std::atomic<bool> finished{false};
    };
    class Filler : public MbThinThread {
    public:
        explicit Filler(StepSignals& shared) : m_shared(shared) {}
        ~Filler() override {
            Stop();
            JoinThread();
        }

    protected:
        void DoWork() override {
            m_shared.entered.Set();
            m_shared.gate.Wait();
            m_values.assign(1000, 7);  // derived members, after the owner let go
            m_shared.finished = true;
        }

    private:
        StepSignals& m_shared;
        std::vector<int> m_values;
    };
    StepSignals shared;
    auto w = std::make_unique<Filler>(shared);
    ASSERT_NE(w->CreateThread(0, 0, nullptr, 1), 0u);
    ASSERT_EQ(shared.entered.Wait(60000), WAIT_OBJECT_0);
    std::promise<std::pair<pid_t, long>> caller;
    auto deleted = std::async(std::launch::async, [&] {
        caller.set_value({OwnThreadId(), Blocks(OwnThreadId())});
        w.reset();
    });
    // The deletion waits for the step: its caller goes round its wait without returning.
    const auto [id, from] = caller.get_future().get();
    EXPECT_TRUE(WentRound(id, from, 3));
    EXPECT_EQ(deleted.wait_for(0s), std::future_status::timeout);
    shared.gate.Set();
    deleted.get();
    EXPECT_TRUE(shared.finished);
}

// A cycle of 0 is no wait at all, not "wait until woken": pass follows pass
// with nothing waking the worker. (How fast they follow is a speed, measured
// by the benchmarks.)
TEST(ThinThread, ZeroCycleRunsBackToBack) {
    Worker w;
    w.CreateThread(0, 0, nullptr, 0);
    ASSERT_TRUE(WaitUntil([&] { return w.works > 200; }));
    EXPECT_TRUE(w.IsThreadInRunState());
    w.KillThread2();
}

TEST(MasterLockTest, SecondHolderWaitsForTheTimeOut) {
    const std::string key = UniqueKey("NetbusTestLock");
    MasterLock a, b;
    EXPECT_FALSE(a.Lock());  // no key yet: nothing counted
    EXPECT_EQ(a.NumOfLocks(), 0u);
    a.SetKey(key.c_str());
    b.SetKey(key.c_str());
    EXPECT_EQ(b.LockTimeOut(), 1000u);
    ASSERT_TRUE(a.Lock());
    EXPECT_TRUE(a.Lock());  // the holding thread may lock again
    EXPECT_TRUE(a.Unlock());
    b.LockTimeOut(150);
    auto t = Clock::now();
    auto r = std::async(std::launch::async, [&] { return b.Lock(); });
    EXPECT_FALSE(r.get());
    EXPECT_GE(MsSince(t), 145);
    a.Unlock();
    auto r2 = std::async(std::launch::async, [&] {
        int ok = b.Lock();
        b.Unlock();
        return ok;
    });
    EXPECT_TRUE(r2.get());
    EXPECT_EQ(a.NumOfLocks(), 2u);
    EXPECT_EQ(b.NumOfLocks(), 2u);
}

TEST(MasterLockTest, ExcludesAnotherProcess) {
    const std::string key = UniqueKey("NetbusTestXproc");
    MasterLock a;
    a.SetKey(key.c_str());
    ASSERT_TRUE(a.Lock());
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Child: try while the parent holds it, then again after it let go.
        MasterLock c;
        c.SetKey(key.c_str());
        c.LockTimeOut(200);
        char first = c.Lock() ? '1' : '0';
        if (write(fromChild[1], &first, 1) != 1) _exit(2);
        char go;
        if (read(toChild[0], &go, 1) != 1) _exit(2);
        c.LockTimeOut(2000);
        char second = c.Lock() ? '1' : '0';
        if (write(fromChild[1], &second, 1) != 1) _exit(2);
        _exit(0);
    }
    char first = 0, second = 0;
    ASSERT_EQ(read(fromChild[0], &first, 1), 1);
    a.Unlock();
    char go = 'g';
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    ASSERT_EQ(read(fromChild[0], &second, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(first, '0');
    EXPECT_EQ(second, '1');
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
}

TEST(SyncAccess, CriticalSectionAndNamedForms) {
    MbSyncAccess local;
    EXPECT_TRUE(local.Lock());
    EXPECT_TRUE(local.Lock());
    local.Unlock();
    local.Unlock();
    EXPECT_EQ(local.NumOfLocks(), 2u);
    EXPECT_EQ(local.NumOfUnlocks(), 2u);

    const std::string key = UniqueKey("NetbusTestSync");
    MbSyncAccess a(key), b(key);
    b.LockTimeOut(100);
    ASSERT_TRUE(a.Lock());
    EXPECT_FALSE(std::async(std::launch::async, [&] { return b.Lock(); }).get());
    a.Unlock();
    EXPECT_TRUE(std::async(std::launch::async, [&] {
                    int ok = b.Lock();
                    b.Unlock();
                    return ok;
                }).get());
}

namespace {
class CountingTimer : public MbTimerEvent {
public:
    std::atomic<int> fired{0};
    std::atomic<bool> otherThread{true};
    std::atomic<pid_t> firedOn{0};  // the kernel's id of the thread that fired
    std::thread::id starter = std::this_thread::get_id();
    void OnTimerEvent() override {
        if (std::this_thread::get_id() == starter) otherThread = false;
        firedOn = static_cast<pid_t>(::syscall(SYS_gettid));
        ++fired;
    }
    // True while the thread that fired last still runs: once it has ended,
    // nothing fires any more.
    bool FiringThreadAlive() const {
        struct stat st {};
        return ::stat(("/proc/self/task/" + std::to_string(firedOn.load())).c_str(), &st) == 0;
    }
};
}  // namespace

TEST(TimerEvent, OneShotPeriodicAndKill) {
    CountingTimer once;
    EXPECT_TRUE(once.Kill());
    ASSERT_TRUE(once.Start(20, TIME_ONESHOT));
    EXPECT_NE(once.TimerId(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return once.fired == 1; }));
    // A one-shot's thread ends after its one call: then no second can come.
    EXPECT_TRUE(WaitUntil([&] { return !once.FiringThreadAlive(); }));
    EXPECT_EQ(once.fired, 1);
    EXPECT_TRUE(once.otherThread);
    EXPECT_TRUE(once.Kill());
    EXPECT_TRUE(once.Kill());
    EXPECT_EQ(once.TimerId(), 0u);

    CountingTimer periodic;
    ASSERT_TRUE(periodic.Start(5, TIME_PERIODIC));
    ASSERT_TRUE(WaitUntil([&] { return periodic.fired >= 5; }));
    EXPECT_TRUE(periodic.Kill());
    const int n = periodic.fired;
    // Kill has stopped the timer's thread; once the kernel has it gone, no
    // call can still be on its way.
    EXPECT_TRUE(WaitUntil([&] { return !periodic.FiringThreadAlive(); }));
    EXPECT_EQ(periodic.fired, n);
}

namespace {
class SlowCounter : public MbPerformanceCounter {
public:
    SlowCounter() { SetFrequency(500); }
};
}  // namespace

TEST(PerformanceCounter, ConversionsAndMarks) {
    SlowCounter slow;
    EXPECT_EQ(slow.MiliSecToCount(3.0f), 1);
    EXPECT_FLOAT_EQ(slow.CountToMiliSec(500), 1000.0f);

    MbPerformanceCounter c;
    EXPECT_TRUE(c.CounterEnabled());
    const auto before = Clock::now();
    c.Start();
    std::this_thread::sleep_for(20ms);
    const int64_t d = c.DiffCountsToNow();
    const auto outer = std::chrono::duration<float, std::milli>(Clock::now() - before).count();
    EXPECT_EQ(c.DiffCounts(), d);  // the end mark moved
    EXPECT_GE(c.CountToMiliSec(d), 19.0f);
    EXPECT_LE(c.CountToMiliSec(d), outer + 1.0f);  // within what the clock outside saw
}
