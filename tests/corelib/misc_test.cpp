/*
 * Checks time conversion, single-object locks, progress text in a status bar and registered
 * message ids. The time and lock tests use real clocks and threads, so they bound results or wait
 * with short timeouts instead of expecting exact durations. The progress test puts a fake status
 * bar behind a locator shared by the class, and restores the earlier locator at the end.
 */
#include "corelib/CProgressBar.h"
#include "corelib/KorTime.h"
#include "corelib/RegistryMessages.h"
#include "corelib/tqlSingleLock.h"
#include "corelib/tqlStopWatch.h"
#include "platform/winmsg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

TEST(KorTime, TenthsOfAnHour) {
    struct Case {
        unsigned count;
        unsigned days, hours, minutes;
        // The count is in tenths of an hour: 255 is 25.5 hours, so 1 day, 1 hour and 30 minutes,
        // and 7 is 0.7 of an hour, or 42 minutes. The text does not pad minutes with a zero.
        const char* text;
    } cases[] = {{255, 1, 1, 30, "1 1:30"}, {7, 0, 0, 42, "0 0:42"}, {0, 0, 0, 0, "0 0:0"}, {240, 1, 0, 0, "1 0:0"}};
    for (const Case& c : cases) {
        KorTime t(c.count);
        EXPECT_EQ(t.GetDays(), c.days);
        EXPECT_EQ(t.GetHours(), c.hours);
        EXPECT_EQ(t.GetMinutes(), c.minutes);
        EXPECT_EQ(t.GetTimeString(), c.text);
    }
}

TEST(KorTime, ElapsedMilliseconds) {
    // The start is put back 1.5 s (or 0.5 s, where the milliseconds would
    // go below 0); the elapsed time is that plus what passed meanwhile,
    // bracketed by the monotonic clock rather than bounded by a guess.
    auto before_set = std::chrono::steady_clock::now();
    Timeb64 start;
    KorTime::SetTime(start);
    // Taking a whole second off and then moving the milliseconds by 500 keeps them within 0 to
    // 999. A start at 700 ms becomes 200 ms one second earlier, 1500 ms back; one at 200 becomes
    // 700, only 500 ms back.
    const int shift = start.millitm >= 500 ? 1500 : 500;
    start.time -= 1;
    start.millitm = static_cast<uint16_t>(start.millitm >= 500 ? start.millitm - 500 : start.millitm + 500);
    int ms = KorTime::GetElapsedTime(start);
    auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before_set).count();
    EXPECT_GE(ms, shift);
    EXPECT_LE(ms, shift + passed + 1);

    tqlStopWatch watch;
    EXPECT_EQ(watch.GetMessage(), "TBD");
    Timeb64 before = watch.GetStart();
    // With 0 as the second argument the start stays as it was; the call with 1 below restarts the
    // watch.
    watch.DisplayElapsedTime("x", 0);
    EXPECT_EQ(watch.GetStart().time, before.time);
    EXPECT_EQ(watch.GetStart().millitm, before.millitm);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the clock moves on by at least this
    watch.DisplayElapsedTime("x", 1);
    // The restart moved the start by the time that passed: the two stamps are
    // compared with each other, not each with a later reading of the clock.
    const Timeb64 restarted = watch.GetStart();
    // Seconds count as 1000 ms so that crossing into a new second works: from 10 s 998 ms to 11 s
    // 3 ms is 1000 + 3 - 998 = 5.
    EXPECT_GE((restarted.time - before.time) * 1000 + restarted.millitm - before.millitm, 4);
}

TEST(tqlSingleLock, LocksAndReleasesOnlyWhatItHolds) {
    CMutex mutex;
    {
        // FALSE leaves the mutex free until Lock is called; TRUE, used further down, takes it in
        // the constructor.
        tqlSingleLock lock(&mutex, FALSE, "test");
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock(100));
        EXPECT_TRUE(lock.IsLocked());
        // The attempt needs its own thread, because a Win32 mutex lets the thread that owns it
        // take it again.
        std::thread other([&] {
            tqlSingleLock busy(&mutex, FALSE);
            EXPECT_FALSE(busy.Lock(20));
            EXPECT_FALSE(busy.IsLocked());
        });
        other.join();
        tqlSingleLock copy(lock);  // a copy does not release the original's hold
        EXPECT_FALSE(copy.IsLocked());
    }
    // The mutex can be taken here only if leaving the block above released it.
    std::thread after([&] {
        tqlSingleLock free(&mutex, TRUE);
        EXPECT_TRUE(free.IsLocked());
    });
    after.join();

    // The semaphore starts at 0 of at most 2, so the first wait times out. Releasing 2 makes it 2,
    // the lock takes it to 1, and Unlock reports that 1 before raising it to 2 again, where one
    // more release must fail.
    CSemaphore sem(0, 2);
    tqlSingleLock s(&sem, FALSE);
    EXPECT_FALSE(s.Lock(10));
    EXPECT_TRUE(sem.Unlock(2, nullptr));
    EXPECT_TRUE(s.Lock(10));
    long previous = -1;
    EXPECT_TRUE(s.Unlock(1, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(sem.Unlock(1, nullptr));  // beyond the maximum
}

// Keeps pane texts in a map, where a pane never set reads as an empty string, and counts repaints
// so the test can see that the bar was refreshed.
class FakeStatusBar : public CProgressStatusBar {
public:
    std::string GetPaneText(int pane) override { return panes[pane]; }
    void SetPaneText(int pane, const std::string& text) override { panes[pane] = text; }
    void UpdateWindow() override { ++repaints; }
    std::map<int, std::string> panes;
    int repaints = 0;
};

TEST(CProgressBar, TextInAStatusBarPane) {
    {
        CProgressBar none;
        EXPECT_EQ(none.Create("Working", 100, 100, FALSE, 0), 0);
        EXPECT_EQ(none.SetText("More"), 0);
    }
    auto bar = std::make_shared<FakeStatusBar>();
    bar->panes[0] = "Ready";
    bar->panes[2] = "Earlier";
    // The locator is static and outlives this test, so the previous one is kept and put back at
    // the end.
    CProgressBar::Locator old = CProgressBar::SetStatusBarLocator([bar] { return bar; });
    {
        CProgressBar p0("Uploading", 100, 100, FALSE, 0);
        EXPECT_EQ(bar->panes[0], "Uploading");
        EXPECT_GT(bar->repaints, 0);
        EXPECT_EQ(p0.SetPos(50), 0);
        EXPECT_EQ(p0.SetRange(0, 10, 1), 1);
        EXPECT_EQ(p0.SetBarColour(0), 0xFF000000u);
        EXPECT_EQ(bar->panes[0], "Uploading");
        EXPECT_EQ(p0.SetText("Step 2"), 1);
        EXPECT_EQ(bar->panes[0], "Step 2");
        // Both bars end with this block, p2 before p0. Pane 2 gets its earlier text back, but pane
        // 0 gets the fixed help prompt and not the "Ready" it held before.
        CProgressBar p2("Busy", 100, 100, FALSE, 2);
        EXPECT_EQ(bar->panes[2], "Busy");
    }
    EXPECT_EQ(bar->panes[2], "Earlier");
    EXPECT_EQ(bar->panes[0], "For Help, press F1");
    {
        auto gone = std::make_shared<FakeStatusBar>();
        std::weak_ptr<FakeStatusBar> watch = gone;
        CProgressBar::SetStatusBarLocator([&gone] { return gone; });
        CProgressBar p("x", 1, 1, FALSE, 1);
        // The expired weak pointer shows that the progress bar does not keep the status bar alive;
        // its destructor then runs with no status bar left.
        gone.reset();  // the status bar window goes first
        EXPECT_TRUE(watch.expired());
    }
    CProgressBar::SetStatusBarLocator(old);
}

TEST(RegisteredMessages, SameNamesSameIds) {
    EXPECT_EQ(CoRegistryAttributeChangedMsg(), RegisterWindowMessage("CoRegistry::AttributeChanged"));
    EXPECT_EQ(CoRegistryCloseAttributeMsg(), RegisterWindowMessage("CoRegistry::CloseAttribute"));
    EXPECT_EQ(CoRegistryUnsubscribeMsg(), RegisterWindowMessage("CoRegistry::Unsubscribe"));
    UINT ids[] = {CoRegistryAttributeChangedMsg(), CoRegistryCloseAttributeMsg(), CoRegistrySetAttributeMsg(),
                  CoRegistryGetAttributeMsg(),     CoRegistrySubscribeMsg(),      CoRegistryUnsubscribeMsg()};
    // Comparing each pair once shows that the six messages have six different ids.
    for (size_t i = 0; i < 6; ++i)
        for (size_t j = i + 1; j < 6; ++j) EXPECT_NE(ids[i], ids[j]);
    EXPECT_NE(CRuntimeClass::FromName("BlobStream"), nullptr);
    EXPECT_NE(CRuntimeClass::FromName("KorBaseCalculationObject"), nullptr);
}

}  // namespace
