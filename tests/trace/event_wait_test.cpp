// The wait that keeps the window alive: it ends when its condition holds,
// whether an event of the window system or another thread (which posts
// nothing) brings it about, and otherwise once its time has passed; the
// window's timers run meanwhile.
#include "tests/platform/qt_app.h"
#include "trace/EventWait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

TEST(ProcessEventsUntil, EndsWhenItsConditionHoldsOrItsTimeHasPassed) {
    TestApp();
    // An event of the window system brings it about.
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    EXPECT_TRUE(ProcessEventsUntil([&fired] { return fired; }, 60000));

    // Another thread sets it once the wait runs, and posts nothing.
    std::promise<void> waiting;
    std::atomic<bool> set{false};
    std::thread other([&] {
        waiting.get_future().wait();
        set = true;
    });
    QTimer::singleShot(0, [&waiting] { waiting.set_value(); });
    EXPECT_TRUE(ProcessEventsUntil([&set] { return set.load(); }, 60000));
    other.join();

    // The window's timers run while it waits.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(1);
    EXPECT_TRUE(ProcessEventsUntil([&ticks] { return ticks >= 3; }, 60000));

    // Nothing brings it about: false, once its time has passed; the same
    // without a condition.
    for (bool withCondition : {true, false}) {
        QElapsedTimer waited;
        waited.start();
        EXPECT_FALSE(ProcessEventsUntil(withCondition ? std::function<bool()>([] { return false; }) : nullptr, 30));
        EXPECT_GE(waited.elapsed(), 30) << withCondition;
    }
}
