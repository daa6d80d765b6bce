/*
 * Exercises the message queue, events and timers of the platform layer without Qt. Handlers run on
 * the test's own thread when it calls PumpMessages, so the plain vectors they fill need no lock.
 * Other threads and timers put work in the queue, and WaitForMessage blocks until some arrives or
 * the time runs out. The 60000 ms waits only bound a failing run.
 */
#include "platform/event.h"
#include "platform/winmsg.h"
#include "platform/wintimer.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

TEST(WindowMessages, SameNameSameIdAndPostedMessagesArriveOnOwnerThread) {
    UINT a = RegisterWindowMessage("caldxTestMsg");
    EXPECT_EQ(a, RegisterWindowMessage("caldxTestMsg"));
    // Registered message ids start at 0xC000, clear of the WM_USER range.
    EXPECT_GE(a, 0xC000u);
    std::vector<WPARAM> got;
    plat::FunctionWindow w([&](UINT m, WPARAM wp, LPARAM) { if (m == a) got.push_back(wp); return 0; }, "target", true);
    std::thread t([&] { for (WPARAM i = 0; i < 100; ++i) PostMessage(FindWindow(nullptr, "target"), a, i, 0); });
    // Joined before pumping, so all 100 messages are queued and a single PumpMessages call must
    // deliver them.
    t.join();
    plat::PumpMessages();
    ASSERT_EQ(got.size(), 100u);
    for (WPARAM i = 0; i < 100; ++i) EXPECT_EQ(got[i], i);
}

TEST(Events, AutoResetWakesOneWaitAndTimesOut) {
    // The first argument selects manual reset, the second the initial state.
    plat::Event e(false, false);
    EXPECT_EQ(e.Wait(10), WAIT_TIMEOUT);
    e.Set();
    // A successful wait consumes the signal of an auto-reset event, so the same wait right after
    // it times out.
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
}

TEST(Events, ManualResetReleasesEveryWaiterUntilReset) {
    plat::Event e(true, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> ts;
    // It does not matter whether a thread starts waiting before or after Set: a manual-reset event
    // stays signalled until Reset.
    for (int i = 0; i < 4; ++i) ts.emplace_back([&] { if (e.Wait(60000) == WAIT_OBJECT_0) ++woken; });
    e.Set();
    for (auto& t : ts) t.join();
    EXPECT_EQ(woken, 4);
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
}

TEST(Events, WaitForMultipleAnyAndAll) {
    plat::Event a(false, false), b(true, false);
    EXPECT_EQ(plat::Event::WaitForMultiple({&a, &b}, false, 10), WAIT_TIMEOUT);
    b.Set();
    // When waiting for any, the result gives the index of the signalled event: b is at index 1.
    EXPECT_EQ(plat::Event::WaitForMultiple({&a, &b}, false, 0), WAIT_OBJECT_0 + 1);
    // Waiting for all needs a as well, which is not set yet.
    EXPECT_EQ(plat::Event::WaitForMultiple({&a, &b}, true, 10), WAIT_TIMEOUT);
    std::thread t([&] { a.Set(); });
    EXPECT_EQ(plat::Event::WaitForMultiple({&a, &b}, true, 5000), WAIT_OBJECT_0);
    t.join();
    EXPECT_FALSE(a.IsSet());  // auto reset taken
    EXPECT_TRUE(b.IsSet());   // manual reset stays
    EXPECT_EQ(plat::Event::WaitForMultiple({}, false, 0), WAIT_FAILED);
}

TEST(WindowMessages, SendMessageAcrossThreadsWaitsForTheOwner) {
    UINT m = RegisterWindowMessage("caldxSendTest");
    plat::FunctionWindow w([&](UINT msg, WPARAM wp, LPARAM) -> LRESULT { return msg == m ? wp * 2 : 0; });
    EXPECT_EQ(SendMessage(w.Handle(), m, 21, 0), 42);  // same thread: direct call
    LRESULT got = 0;
    std::thread t([&] { got = SendMessage(w.Handle(), m, 50, 0); });
    // The sender blocks until this thread handles the message, so the pump must come before the
    // join or both would wait forever.
    EXPECT_TRUE(plat::WaitForMessage(60000));
    plat::PumpMessages();
    t.join();
    EXPECT_EQ(got, 100);
    EXPECT_EQ(SendMessage(nullptr, m, 1, 0), 0);
    EXPECT_FALSE(PostMessage(nullptr, m, 1, 0));
}

TEST(WindowMessages, ThreadMessagesAndDestroyedWindows) {
    std::vector<UINT> got;
    plat::SetThreadMessageHandler([&](UINT msg, WPARAM, LPARAM) { got.push_back(msg); });
    EXPECT_TRUE(PostThreadMessage(plat::CurrentThreadId(), WM_USER + 1, 0, 0));
    EXPECT_FALSE(PostThreadMessage(0, WM_USER + 1, 0, 0));
    int delivered = 0;
    {
        plat::FunctionWindow w([&](UINT, WPARAM, LPARAM) { ++delivered; return 0; }, "doomed", true);
        EXPECT_EQ(FindWindow(nullptr, "doomed"), w.Handle());
        EXPECT_TRUE(IsWindowVisible(w.Handle()));
        // Left in the queue on purpose: the window is destroyed before anything is pumped.
        PostMessage(w.Handle(), WM_USER, 0, 0);
    }
    EXPECT_EQ(FindWindow(nullptr, "doomed"), nullptr);
    plat::PumpMessages();
    EXPECT_EQ(delivered, 0);  // dropped with the window
    // The dropped window message must not turn up in the thread handler either.
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1}));
    // The handler refers to the local vector, so it must be removed before the test returns.
    plat::SetThreadMessageHandler(nullptr);
}

TEST(WindowTimers, TicksArriveThroughTheQueueUntilKilled) {
    std::vector<UINT_PTR> ticks;
    plat::FunctionWindow w([&](UINT msg, WPARAM id, LPARAM) {
        if (msg == WM_TIMER) ticks.push_back(id);
        return 0;
    });
    EXPECT_EQ(SetTimer(w.Handle(), 7, 5, nullptr), 7u);
    EXPECT_EQ(SetTimer(w.Handle(), 7, 5, nullptr), 7u);  // the same id replaces, no second timer
    // A pump may deliver one tick or several, so the loop counts ticks, not rounds.
    while (ticks.size() < 3) {
        ASSERT_TRUE(plat::WaitForMessage(60000));
        plat::PumpMessages();
    }
    for (UINT_PTR id : ticks) EXPECT_EQ(id, 7u);
    EXPECT_TRUE(KillTimer(w.Handle(), 7));
    EXPECT_FALSE(KillTimer(w.Handle(), 7));
    // Clears out ticks queued before the kill, so the 30 ms wait below, six timer periods, would
    // notice a timer still running.
    plat::PumpMessages();
    size_t after = ticks.size();
    EXPECT_FALSE(plat::WaitForMessage(30));
    EXPECT_EQ(ticks.size(), after);

    // Without a window: a fresh id, delivered as a thread message.
    std::vector<UINT_PTR> threadTicks;
    plat::SetThreadMessageHandler([&](UINT msg, WPARAM id, LPARAM) {
        if (msg == WM_TIMER) threadTicks.push_back(id);
    });
    UINT_PTR id = SetTimer(nullptr, 0, 5, nullptr);
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(plat::WaitForMessage(60000));
    plat::PumpMessages();
    // A timer without a window is killed by a null handle and the id SetTimer returned.
    EXPECT_TRUE(KillTimer(nullptr, id));
    ASSERT_FALSE(threadTicks.empty());
    EXPECT_EQ(threadTicks[0], id);
    plat::SetThreadMessageHandler(nullptr);
}
