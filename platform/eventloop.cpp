#include "platform/eventloop.h"

#include <atomic>

namespace {
std::atomic<plat::EventLoopCheck> g_check{nullptr};
}

namespace plat {

EventLoopCheck SetEventLoopCheck(EventLoopCheck check) { return g_check.exchange(check); }

void EnteringEventLoop(const char* what) {
    if (EventLoopCheck check = g_check.load()) check(what);
}

}  // namespace plat
