// The press-and-hold command that the jog buttons run, as a table of
// transitions: each case brings the command into a state, then one event
// arrives while the device acknowledges or refuses the writes as scripted;
// the writes made, the state reached and the reports are checked. And the
// timer map of the pages that poll on their own.
#include "altmodel/pages/QdPageTimerMap.h"
#include "projmodel/PressAndHold.h"
#include "tests/viewkit/ViewkitFakes.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using State = PressAndHold::State;
using End = PressAndHold::End;
using Start = PressAndHold::Start;

// A device whose answers are scripted; unscripted writes are acknowledged.
struct Rig {
    // Answers are taken from the front, one per write. With stops = {false, true}, the first stop
    // is refused, the second is acknowledged, and so is any after them.
    std::deque<Start> starts;
    std::deque<bool> stops;
    std::vector<std::string> writes;
    std::vector<std::string> reports;
    // Hooks that run inside a write, after it is logged and before its answer is taken. They let a
    // case call back into the command while that write is still in progress.
    std::function<void()> duringStart, duringStop;
    // The callbacks capture this, so a Rig must stay at the address where it was built. As the
    // last member, hold is destroyed before the queues and logs its callbacks use.
    PressAndHold hold{PressAndHold::Device{
        [this](int command) {
            writes.push_back("start " + std::to_string(command));
            // The exchange clears the hook before calling it, so a further start made from within
            // the hook can't run it again.
            if (duringStart) std::exchange(duringStart, nullptr)();
            if (starts.empty()) return Start::Done;
            const Start s = starts.front();
            starts.pop_front();
            return s;
        },
        [this] {
            writes.push_back("stop");
            if (duringStop) std::exchange(duringStop, nullptr)();
            if (stops.empty()) return true;
            const bool s = stops.front();
            stops.pop_front();
            return s;
        },
        [this](const std::string& text) { reports.push_back(text); }}};
};

// The states a case starts from, reached through the command itself.
enum class From { Idle, Running, StopFailed };

// Uses ASSERT_TRUE, which only returns from this helper, so the caller has to check for a fatal
// failure itself. The start is unscripted and therefore acknowledged.
void Reach(Rig& rig, From from) {
    if (from == From::Idle) return;
    ASSERT_TRUE(rig.hold.Press(1));
    if (from == From::StopFailed) {
        rig.stops.push_back(false);
        rig.hold.Release(End::ButtonUp);
    }
    // Drops what the setup logged, so a case counts only what its own event causes. The report of
    // the refused stop that leads to StopFailed goes too, which is why a retry refused again
    // expects 0 reports.
    rig.writes.clear();
    rig.reports.clear();
}

// One row of the table. starts and stops are the device's answers during the event; writes, state
// and reports are what must be seen after it.
struct Case {
    const char* what;
    From from;
    std::function<void(Rig&)> event;
    std::deque<Start> starts;
    std::deque<bool> stops;
    std::vector<std::string> writes;
    State state;
    size_t reports;
};

TEST(QdPressAndHold, TransitionsFollowOnlyWhatTheDeviceAcknowledged) {
    // The command is captured by value because the returned lambda runs long after this call has
    // ended.
    auto press = [](int command) { return [command](Rig& r) { r.hold.Press(command); }; };
    auto release = [](End why) { return [why](Rig& r) { r.hold.Release(why); }; };
    auto retry = [](Rig& r) { r.hold.RetryStop(); };
    const std::vector<Case> cases = {
        {"press, start taken", From::Idle, press(3), {}, {}, {"start 3"}, State::Running, 0},
        {"press, nothing reached the device", From::Idle, press(3), {Start::NotSent}, {}, {"start 3"}, State::Idle, 0},
        {"press, start half taken: stopped", From::Idle, press(3), {Start::Failed}, {true}, {"start 3", "stop"},
         State::Idle, 0},
        {"press, start half taken, stop refused", From::Idle, press(3), {Start::Failed}, {false}, {"start 3", "stop"},
         State::StopFailed, 1},
        {"button up", From::Running, release(End::ButtonUp), {}, {true}, {"stop"}, State::Idle, 0},
        {"mouse capture lost", From::Running, release(End::CaptureLost), {}, {true}, {"stop"}, State::Idle, 0},
        {"focus lost", From::Running, release(End::FocusLost), {}, {true}, {"stop"}, State::Idle, 0},
        {"page left", From::Running, release(End::PageLeft), {}, {true}, {"stop"}, State::Idle, 0},
        {"offline", From::Running, release(End::Offline), {}, {true}, {"stop"}, State::Idle, 0},
        {"stop refused", From::Running, release(End::ButtonUp), {}, {false}, {"stop"}, State::StopFailed, 1},
        {"a second press while running", From::Running, press(0), {}, {}, {}, State::Running, 0},
        {"an end while idle writes nothing", From::Idle, release(End::Offline), {}, {}, {}, State::Idle, 0},
        {"retry while idle writes nothing", From::Idle, retry, {}, {}, {}, State::Idle, 0},
        {"retry taken", From::StopFailed, retry, {}, {true}, {"stop"}, State::Idle, 0},
        {"retry refused again: told once only", From::StopFailed, retry, {}, {false}, {"stop"}, State::StopFailed, 0},
        {"a press after a refused stop only retries it", From::StopFailed, press(2), {}, {true}, {"stop"}, State::Idle, 0},
        {"a press while the stop is still refused", From::StopFailed, press(2), {}, {false}, {"stop"},
         State::StopFailed, 0},
        {"an end after a refused stop retries it", From::StopFailed, release(End::PageLeft), {}, {true}, {"stop"},
         State::Idle, 0},
        {"button up while the start is being written",
         From::Idle,
         [](Rig& r) {
             // The release arrives before the start has its answer. The stop must still come,
             // once, and after the start.
             r.duringStart = [&r] { r.hold.Release(End::ButtonUp); };
             r.hold.Press(1);
         },
         {},
         {true},
         {"start 1", "stop"},
         State::Idle,
         0},
        {"offline while the start is being written, start refused",
         From::Idle,
         [](Rig& r) {
             // Here both the end and the failed start call for a stop, yet just one may be
             // written.
             r.duringStart = [&r] { r.hold.Release(End::Offline); };
             r.hold.Press(1);
         },
         {Start::Failed},
         {true},
         {"start 1", "stop"},
         State::Idle,
         0},
        {"ends and presses while the stop is being written",
         From::Running,
         [](Rig& r) {
             // Each of these calls arrives with the stop still unanswered. The single "stop"
             // expected in the log shows that none of them writes anything, and the press is
             // turned down.
             r.duringStop = [&r] {
                 r.hold.Release(End::FocusLost);
                 r.hold.RetryStop();
                 EXPECT_FALSE(r.hold.Press(0));
             };
             r.hold.Release(End::ButtonUp);
         },
         {},
         {true},
         {"stop"},
         State::Idle,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ASSERT_NO_FATAL_FAILURE(Reach(rig, c.from));
        // Scripted only after Reach, whose own writes would otherwise use up these answers.
        rig.starts = c.starts;
        rig.stops = c.stops;
        c.event(rig);
        EXPECT_EQ(rig.writes, c.writes);
        // Compared by name so that a failure prints readable states.
        EXPECT_EQ(PressAndHold::Name(rig.hold.GetState()), std::string(PressAndHold::Name(c.state)));
        EXPECT_EQ(rig.reports.size(), c.reports);
        // The command number is kept until the stop is acknowledged: it is -1 in Idle and nowhere
        // else, so StopFailed still holds one.
        EXPECT_EQ(rig.hold.GetCommand() == -1, c.state == State::Idle);
    }
}

// A stop refused, taken on a retry, and refused again later is told again.
TEST(QdPressAndHold, EachRunOfRefusedStopsIsToldOnce) {
    Rig rig;
    ASSERT_TRUE(rig.hold.Press(0));
    // Release takes the first false and reports it, the first retry takes the second false
    // silently, and the second retry takes true and reaches Idle: three stops, one report.
    rig.stops = {false, false, true};
    rig.hold.Release(End::ButtonUp);
    rig.hold.RetryStop();
    rig.hold.RetryStop();
    EXPECT_EQ(rig.hold.GetState(), State::Idle);
    EXPECT_EQ(rig.reports.size(), 1u);
    EXPECT_NE(rig.reports.front().find("may still be moving"), std::string::npos);
    ASSERT_TRUE(rig.hold.Press(1));
    // The acknowledged stop ended the first run, so this refusal begins a new one and brings the
    // total to 2.
    rig.stops = {false};
    rig.hold.Release(End::Offline);
    EXPECT_EQ(rig.reports.size(), 2u);
}

}  // namespace

namespace {

// The timers of the pages that poll on their own.
TEST(QdPageTimers, TicksReachOnlyThePagesWhoseTimersRun) {
    vkt::AppInit app;
    // The map is shared by the whole process, so sizes are checked relative to this count.
    const size_t before = QdPageTimerMap::Size();
    // An id no page started does nothing.
    QdPageTimerMap::OnTimer(0);
    QdPageTimerMap::OnTimer(0xFFFF);
    int first = 0, second = 0;
    // Only the addresses matter, as the keys that tell the two pages apart.
    const int page1 = 1, page2 = 2;
    const WORD a = QdPageTimerMap::Start(&page1, [&] { ++first; }, 10);
    // Declared ahead of Start because the routine captures it by reference and needs the id by its
    // second tick.
    WORD b = 0;
    b = QdPageTimerMap::Start(&page2, [&] {
        // A routine that stops its own timer.
        if (++second == 2) QdPageTimerMap::Stop(b);
    }, 10);
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(QdPageTimerMap::PageOf(a), &page1);
    EXPECT_EQ(QdPageTimerMap::Size(), before + 2);
    ASSERT_TRUE(vkt::PumpUntil([&] { return first >= 3 && second >= 2; }));
    EXPECT_EQ(QdPageTimerMap::PageOf(b), nullptr);
    // The routine refers to locals of this test, so its timer must be stopped before they go out
    // of scope.
    QdPageTimerMap::Stop(a);
    EXPECT_EQ(QdPageTimerMap::PageOf(a), nullptr);
    EXPECT_EQ(QdPageTimerMap::Size(), before);
    const int stoppedAt = first;
    // Delivers a tick by hand for an id already stopped, as a late timer message would; neither it
    // nor the pump may run a routine.
    QdPageTimerMap::OnTimer(a);
    vkt::Pump();
    EXPECT_EQ(first, stoppedAt);
    EXPECT_EQ(second, 2);
    QdPageTimerMap::Stop(a);  // again: nothing
}

}  // namespace
