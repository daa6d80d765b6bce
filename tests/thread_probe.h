// What the kernel says about a thread of this process: whether it sleeps in
// a wait, and how many times it has gone to sleep. A test uses these to see
// that a thread is parked where it should be, or has gone round a timed wait
// again, without guessing how long that takes on a loaded machine.
#pragma once
#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace probe {

inline pid_t OwnThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// A field of the thread's status record; empty once the thread has ended.
inline std::string StatusField(pid_t tid, const std::string& key) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
    return {};
}

// How many times the thread has been put to sleep in a wait; -1 once it has
// ended. A thread going round a timed wait adds one at every round: time
// passing in the thread's own terms, whatever the load.
inline long Blocks(pid_t tid) {
    const std::string n = StatusField(tid, "voluntary_ctxt_switches:");
    return n.empty() ? -1 : std::stol(n);
}

// True while the thread sleeps in a wait (neither running nor waiting for a CPU).
inline bool Sleeping(pid_t tid) {
    const std::string state = StatusField(tid, "State:");
    const size_t at = state.find_first_not_of(" \t");
    return at != std::string::npos && state[at] == 'S';
}

// Waits (a minute at most, for a test that hangs) until the thread has gone
// to sleep `rounds` more times than `from`; false if it ended first.
inline bool WentRound(pid_t tid, long from, long rounds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        const long now = Blocks(tid);
        if (now < 0) return false;
        if (now >= from + rounds) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Waits (a minute at most) until the thread sleeps in a wait; false if it
// ended first.
inline bool SleepsSoon(pid_t tid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!Sleeping(tid)) {
        if (Blocks(tid) < 0 || std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace probe
