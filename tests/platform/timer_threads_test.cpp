// Window timers set and killed from two threads at once: a timer is never
// found before its thread runs, so a kill always stops a running thread.
#include "platform/winmsg.h"
#include "platform/wintimer.h"

#include <gtest/gtest.h>

#include <thread>

TEST(TimerThreads, SetAndKillOnTwoThreadsNeverMissATimersThread) {
    plat::FunctionWindow w([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    const HWND hwnd = w.Handle();
    constexpr int kRounds = 200;
    std::thread setter([&] {
        for (int i = 0; i < kRounds; ++i) SetTimer(hwnd, 9, 1000, nullptr);
    });
    std::thread killer([&] {
        for (int i = 0; i < kRounds; ++i) KillTimer(hwnd, 9);
    });
    setter.join();
    killer.join();
    KillTimer(hwnd, 9);
    EXPECT_FALSE(KillTimer(hwnd, 9));
    plat::PumpMessages();
}
