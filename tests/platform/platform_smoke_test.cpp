#include "platform/event.h"
#include "platform/winmsg.h"

#include <gtest/gtest.h>
#include <thread>

TEST(WindowMessages, SameNameSameIdAndPostedMessagesArriveOnOwnerThread) {
    UINT a = RegisterWindowMessage("caldxTestMsg");
    EXPECT_EQ(a, RegisterWindowMessage("caldxTestMsg"));
    EXPECT_GE(a, 0xC000u);
    std::vector<WPARAM> got;
    plat::FunctionWindow w([&](UINT m, WPARAM wp, LPARAM) { if (m == a) got.push_back(wp); return 0; }, "target", true);
    std::thread t([&] { for (WPARAM i = 0; i < 100; ++i) PostMessage(FindWindow(nullptr, "target"), a, i, 0); });
    t.join();
    plat::PumpMessages();
    ASSERT_EQ(got.size(), 100u);
    for (WPARAM i = 0; i < 100; ++i) EXPECT_EQ(got[i], i);
}

TEST(Events, AutoResetWakesOneWaitAndTimesOut) {
    plat::Event e(false, false);
    EXPECT_EQ(e.Wait(10), WAIT_TIMEOUT);
    e.Set();
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
}
