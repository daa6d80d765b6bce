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
