// The registry's lock: a thread takes it again and again while it holds it,
// and others stay out until its last release.
#include "corelib/LockedBoxes.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// Whether another thread can take the lock now (it gives it back at once).
bool OtherThreadTakes(BoxDeferringMutex& m) {
    bool took = false;
    std::thread other([&] {
        took = m.try_lock();
        if (took) m.unlock();
    });
    other.join();
    return took;
}

TEST(BoxDeferringMutex, ANestedHoldKeepsOtherThreadsOutUntilItsLastRelease) {
    BoxDeferringMutex m;
    EXPECT_EQ(lockedboxes::HeldByThisThread(), 0);
    m.lock();
    m.lock();
    ASSERT_TRUE(m.try_lock());
    EXPECT_GT(lockedboxes::HeldByThisThread(), 0);
    EXPECT_FALSE(OtherThreadTakes(m));
    m.unlock();
    m.unlock();
    EXPECT_FALSE(OtherThreadTakes(m)) << "let go before the last release";
    EXPECT_GT(lockedboxes::HeldByThisThread(), 0);
    m.unlock();
    EXPECT_EQ(lockedboxes::HeldByThisThread(), 0);
    EXPECT_TRUE(OtherThreadTakes(m));

    // Two locks held at once both count; the thread holds none once both go.
    BoxDeferringMutex n;
    {
        std::lock_guard a(m);
        std::lock_guard b(n);
        std::lock_guard again(m);
        EXPECT_EQ(lockedboxes::HeldByThisThread(), 2);
        EXPECT_FALSE(OtherThreadTakes(n));
    }
    EXPECT_EQ(lockedboxes::HeldByThisThread(), 0);

    // Threads that each take it nested keep one another out of what it guards.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                std::lock_guard outer(m);
                std::lock_guard inner(m);
                ++counter;
                EXPECT_EQ(lockedboxes::HeldByThisThread(), 1);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 8000);
}

}  // namespace
