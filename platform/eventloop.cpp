/*
 * Keeps one check for the process and a count for each thread.
 */
#include "platform/eventloop.h"

#include <atomic>

namespace {
std::atomic<plat::EventLoopCheck> g_check{nullptr};
thread_local unsigned long t_entered = 0;
}

namespace plat {

EventLoopCheck SetEventLoopCheck(EventLoopCheck check) { return g_check.exchange(check); }

void EnteringEventLoop(const char* what) {
    ++t_entered;
    // Loaded once, so removing the check meanwhile cannot null the pointer being called.
    if (EventLoopCheck check = g_check.load()) check(what);
}

unsigned long EventLoopsEntered() { return t_entered; }

}  // namespace plat
