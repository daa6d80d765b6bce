/*
 * Checks that stopping an idle timer is harmless and that a started one posts WM_TIMER messages,
 * counted while the test pumps the queue, until it is stopped.
 */
#include "drivelink/QdTimer.h"

#include "platform/winmsg.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(QdTimer, StopWithoutStartDoesNothing) {
    QdTimer t;
    t.Stop();
    EXPECT_EQ(t.m_nTimerId, 0u);
    EXPECT_EQ(t.m_hWnd, nullptr);
}

TEST(QdTimer, PostsTimerMessagesUntilStopped) {
    std::atomic<int> ticks{0};
    plat::FunctionWindow w([&](UINT msg, WPARAM id, LPARAM) -> LRESULT {
        if (msg == WM_TIMER && id == 7) ++ticks;
        return 0;
    });
    QdTimer t;
    t.Start(w.Handle(), 7, 5, nullptr);
    EXPECT_EQ(t.m_nTimerId, 7u);
    while (ticks < 3) {
        plat::WaitForMessage(1000);
        plat::PumpMessages();
    }
    t.Stop();
    EXPECT_EQ(t.m_nTimerId, 0u);
    // Takes out ticks queued before Stop, so the count saved next is final.
    plat::PumpMessages();
    int after = ticks;
    plat::WaitForMessage(30);
    plat::PumpMessages();
    EXPECT_EQ(ticks, after);
}

}  // namespace
