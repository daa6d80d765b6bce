// Worker threads, named locks, the timer and the stopwatch.
#include "netbus/MasterLock.h"
#include "netbus/MbPerformanceCounter.h"
#include "netbus/MbThinThread.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

template <class F>
bool WaitUntil(F f, std::chrono::milliseconds limit = 3000ms) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (f()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return f();
}

class Worker : public MbThinThread {
public:
    Worker() : MbThinThread(0) {}
    std::atomic<int> starts{0}, works{0}, ends{0};
    std::atomic<int> startDelayMs{0}, workDelayMs{0};
    using MbThinThread::GetEvent;
    using MbThinThread::KillThread2;

protected:
    void StartWork() override {
        ++starts;
        std::this_thread::sleep_for(std::chrono::milliseconds(startDelayMs.load()));
    }
    void DoWork() override {
        ++works;
        std::this_thread::sleep_for(std::chrono::milliseconds(workDelayMs.load()));
    }
    void EndWork() override { ++ends; }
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
    ASSERT_EQ(w.GetDoneEvent().Wait(3000), WAIT_OBJECT_0);
    EXPECT_EQ(w.ends, 2);
}

TEST(ThinThread, StopDuringStartWorkSkipsDoWork) {
    Worker w;
    w.startDelayMs = 200;
    w.CreateThread(0, 0, nullptr, 1);
    ASSERT_TRUE(WaitUntil([&] { return w.GetThreadState() == MbThinThread::eStartWork; }));
    EXPECT_FALSE(w.IsThreadInRunState());
    w.Stop();
    ASSERT_EQ(w.GetDoneEvent().Wait(3000), WAIT_OBJECT_0);
    EXPECT_EQ(w.starts, 1);
    EXPECT_EQ(w.works, 0);
    EXPECT_EQ(w.ends, 1);
    EXPECT_EQ(w.GetThreadState(), MbThinThread::eLeaving);
    EXPECT_FALSE(w.IsBusy());
}

TEST(ThinThread, HoldWaitsForTheRunningStepAndReleaseResumesAtOnce) {
    Worker w;
    w.workDelayMs = 150;
    w.CreateThread(0, 0, nullptr, 1);
    ASSERT_TRUE(WaitUntil([&] { return w.GetThreadState() == MbThinThread::eDoWork && w.works == 1; }));
    w.HoldThread();
    ASSERT_TRUE(WaitUntil([&] { return w.GetThreadState() == MbThinThread::eHeld; }));
    EXPECT_FALSE(w.IsThreadInRunState());
    const int held = w.works;
    EXPECT_EQ(held, 1);  // the running DoWork completed, no further one began
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(w.works, held);
    auto t = Clock::now();
    w.workDelayMs = 0;
    w.ReleaseThread();
    ASSERT_TRUE(WaitUntil([&] { return w.works > held; }));
    EXPECT_LT(MsSince(t), 200);
    // Stop on a held worker ends its wait at once.
    w.HoldThread();
    ASSERT_TRUE(WaitUntil([&] { return w.GetThreadState() == MbThinThread::eHeld; }));
    t = Clock::now();
    w.Stop();
    ASSERT_EQ(w.GetDoneEvent().Wait(3000), WAIT_OBJECT_0);
    EXPECT_LT(MsSince(t), 200);
    EXPECT_EQ(w.ends, 1);
}

TEST(ThinThread, StopCutsALongCycleWaitAndWakeEndsOneWait) {
    Worker w;
    w.CreateThread(0, 0, nullptr, 2000);
    ASSERT_TRUE(WaitUntil([&] { return w.works == 1 && w.GetThreadState() == MbThinThread::eWaitCycle; }));
    w.GetEvent().Set();  // one early wake: one more DoWork
    ASSERT_TRUE(WaitUntil([&] { return w.works == 2; }, 500ms));
    auto t = Clock::now();
    w.Stop();
    ASSERT_EQ(w.GetDoneEvent().Wait(3000), WAIT_OBJECT_0);
    EXPECT_LT(MsSince(t), 500);  // far below the 2000 ms cycle
    EXPECT_EQ(w.works, 2);
}

TEST(ThinThread, SuspendTwiceResumeOnce) {
    Worker w;
    EXPECT_EQ(w.SuspendThread(), 0u);  // no thread
    EXPECT_EQ(w.ResumeThread(), 0u);
    w.CreateThread(0, 0, nullptr, 1);
    ASSERT_TRUE(WaitUntil([&] { return w.works > 0; }));
    EXPECT_EQ(w.SuspendThread(), 0u);
    EXPECT_EQ(w.SuspendThread(), 0u);  // nothing more is suspended
    std::this_thread::sleep_for(30ms);
    const int frozen = w.works;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(w.works, frozen);
    EXPECT_EQ(w.ResumeThread(), static_cast<DWORD>(-1));
    ASSERT_TRUE(WaitUntil([&] { return w.works > frozen; }));
    w.KillThread2();
}

TEST(ThinThread, DestroyThreadAbandonsWithoutKilling) {
    Worker none;
    none.DestroyThread();  // no thread: nothing happens
    EXPECT_EQ(none.GetThreadState(), MbThinThread::eConstructed);

    auto w = std::make_unique<Worker>();
    w->workDelayMs = 100;
    w->CreateThread(0, 0, nullptr, 1);
    ASSERT_TRUE(WaitUntil([&] { return w->works == 1; }));
    w->DestroyThread();
    EXPECT_EQ(w->GetThreadState(), MbThinThread::eDestroyed);
    EXPECT_FALSE(w->IsBusy());
    EXPECT_EQ(w->GetHandle(), 0u);
    std::this_thread::sleep_for(250ms);  // the running DoWork ends; nothing more runs
    EXPECT_EQ(w->works, 1);
    EXPECT_EQ(w->ends, 0);
    EXPECT_FALSE(w->GetDoneEvent().IsSet());
}

// While an abandoned worker is still inside its step, no second worker is
// started on the object, and the old one is not woken up by a restart; once
// it has left, the object can run a new worker.
TEST(ThinThread, NoNewWorkerBesideAnAbandonedOne) {
    Worker w;
    w.workDelayMs = 400;
    ASSERT_NE(w.CreateThread(0, 0, nullptr, 1), 0u);
    ASSERT_TRUE(WaitUntil([&] { return w.works == 1; }));
    w.DestroyThread();
    EXPECT_TRUE(w.IsThreadAlive());
    EXPECT_EQ(w.CreateThread(0, 0, nullptr, 1), 0u);
    EXPECT_FALSE(w.IsBusy());
    ASSERT_TRUE(WaitUntil([&] { return !w.IsThreadAlive(); }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(w.works, 1);  // the abandoned worker ran no further step
    EXPECT_EQ(w.ends, 0);
    w.workDelayMs = 0;
    ASSERT_NE(w.CreateThread(0, 0, nullptr, 1), 0u);
    EXPECT_TRUE(w.IsThreadAlive());
    ASSERT_TRUE(WaitUntil([&] { return w.works > 1; }));
    w.KillThread2();
    EXPECT_FALSE(w.IsThreadAlive());
    EXPECT_EQ(w.ends, 1);
}

TEST(ThinThread, ZeroCycleRunsBackToBack) {
    Worker w;
    w.CreateThread(0, 0, nullptr, 0);
    ASSERT_TRUE(WaitUntil([&] { return w.works > 200; }, 2000ms));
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
    auto t = Clock::now();
    auto r = std::async(std::launch::async, [&] { return b.Lock(); });
    EXPECT_FALSE(r.get());
    EXPECT_GE(MsSince(t), 990);
    EXPECT_LT(MsSince(t), 2500);
    a.Unlock();
    t = Clock::now();
    auto r2 = std::async(std::launch::async, [&] {
        int ok = b.Lock();
        b.Unlock();
        return ok;
    });
    EXPECT_TRUE(r2.get());
    EXPECT_LT(MsSince(t), 800);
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
    std::thread::id starter = std::this_thread::get_id();
    void OnTimerEvent() override {
        if (std::this_thread::get_id() == starter) otherThread = false;
        ++fired;
    }
};
}  // namespace

TEST(TimerEvent, OneShotPeriodicAndKill) {
    CountingTimer once;
    EXPECT_TRUE(once.Kill());
    ASSERT_TRUE(once.Start(20, TIME_ONESHOT));
    EXPECT_NE(once.TimerId(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return once.fired == 1; }));
    std::this_thread::sleep_for(60ms);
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
    std::this_thread::sleep_for(30ms);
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
    c.Start();
    std::this_thread::sleep_for(20ms);
    const int64_t d = c.DiffCountsToNow();
    EXPECT_EQ(c.DiffCounts(), d);  // the end mark moved
    EXPECT_GE(c.CountToMiliSec(d), 19.0f);
    EXPECT_LT(c.CountToMiliSec(d), 500.0f);
}
