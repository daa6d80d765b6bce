// Online statuses reported from other threads (the registry's) while the
// GUI thread reads them: each is applied on the container's own thread when
// that thread takes its messages, never on the reporting thread.
#include "platform/winmsg.h"
#include "projmodel/CUApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(UAppThreads, StatusesFromOtherThreadsAreAppliedOnTheContainersThread) {
    CUApp uapp;
    std::atomic<int> started{0};
    std::vector<std::thread> reporters;
    for (int t = 0; t < 4; ++t)
        reporters.emplace_back([&, t] {
            ++started;
            for (int i = 0; i < 200; ++i) uapp.ChangeOnlineStatus(static_cast<UINT>((t + i) % 3));
            uapp.ChangeOnlineStatus(1);
        });
    // The GUI thread keeps reading while the reports come in.
    UINT seen = 0;
    while (started < 4) seen |= uapp.GetOnlineStatus();
    for (auto& r : reporters) r.join();
    EXPECT_EQ(uapp.GetfLastOnlineStatus(), 0u);  // nothing was applied on the other threads
    plat::PumpMessages();
    EXPECT_EQ(uapp.GetfLastOnlineStatus(), 1u);  // each reporter's last word was 1
    EXPECT_EQ(uapp.GetOnlineStatus(), 1u);
    (void)seen;
}

}  // namespace

#include "projmodel/CUAppKor3.h"

namespace {

// The online calculation sets the status line from the registry's thread
// while the GUI thread reads the texts for the status bar.
TEST(UAppThreads, StatusLineSettersMeetTheStatusBarReader) {
    CUAppKor3 uapp;
    std::atomic<bool> done{false};
    std::thread registry([&] {
        for (UINT i = 0; i < 2000; ++i) {
            uapp.SetDriveEnableStatus(static_cast<int>(i & 1));
            uapp.SetFeedholdStatus(static_cast<int>(i & 2));
            uapp.SetGlobalWhereAmI(0x04000000 | (i << 16), static_cast<int>(i % 3));
            uapp.SetMotionState(0x0800 | (i & 0x3FF), static_cast<int>(i % 2));
        }
        done = true;
    });
    std::string text;
    while (!done) {
        uapp.GetStatusBarProfilerString(text, 1);
        text = uapp.GetStatusText();
        (void)uapp._GetGlobalWhereAmI(2);
    }
    registry.join();
    uapp.GetStatusBarProfilerString(text, 0);
    EXPECT_EQ(text, "Index974,");  // 1998 & 0x3FF
    EXPECT_EQ(uapp._GetGlobalWhereAmI(1), 0x04000000u | (1999u << 16));
}

}  // namespace
