/*
 * Gives each timer a thread that sleeps for the period and then posts WM_TIMER, to the window or,
 * with a null hwnd, to the thread that called SetTimer. proc is not called here but travels in
 * lParam. Timers are found by window and id in a table under g_lock, while a Timer's own mutex
 * guards its stop flag.
 */
#include "platform/wintimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {
struct Timer {
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    std::thread thread;
};

std::mutex g_lock;
std::map<std::pair<HWND, UINT_PTR>, std::shared_ptr<Timer>> g_timers;
UINT_PTR g_nextId = 0x7FFF0000;

void StopTimer(const std::shared_ptr<Timer>& t) {
    {
        std::lock_guard<std::mutex> l(t->m);
        t->stop = true;
    }
    t->cv.notify_all();
    if (t->thread.get_id() == std::this_thread::get_id())
        t->thread.detach();
    else if (t->thread.joinable())
        t->thread.join();
}
}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    DWORD threadId = plat::CurrentThreadId();
    {
        std::lock_guard<std::mutex> l(g_lock);
        // The caller's id is ignored for a windowless timer. The first one gets 0x7FFF0001, and
        // KillTimer needs that returned id.
        if (hwnd == nullptr) id = ++g_nextId;
        if (id == 0) return 0;
    }
    // The timer's thread is running before the timer can be found: a
    // KillTimer from another thread then always finds a thread to stop.
    auto timer = std::make_shared<Timer>();
    auto period = std::chrono::milliseconds(elapseMs == 0 ? 1 : elapseMs);
    timer->thread = std::thread([timer, hwnd, id, proc, period, threadId] {
        std::unique_lock<std::mutex> l(timer->m);
        // A wait that times out with stop unset gives false and makes a tick; setting stop ends
        // the wait early.
        while (!timer->cv.wait_for(l, period, [&] { return timer->stop; })) {
            if (hwnd != nullptr)
                PostMessage(hwnd, WM_TIMER, id, reinterpret_cast<LPARAM>(proc));
            else
                PostThreadMessage(threadId, WM_TIMER, id, reinterpret_cast<LPARAM>(proc));
        }
    });
    std::shared_ptr<Timer> old;
    {
        std::lock_guard<std::mutex> l(g_lock);
        auto key = std::make_pair(hwnd, id);
        auto it = g_timers.find(key);
        if (it != g_timers.end()) old = it->second;
        g_timers[key] = timer;
    }
    // Setting an existing id again replaces its timer. The old thread is stopped outside g_lock,
    // so waiting for it holds up no other timer call.
    if (old) StopTimer(old);
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::shared_ptr<Timer> t;
    {
        std::lock_guard<std::mutex> l(g_lock);
        auto it = g_timers.find(std::make_pair(hwnd, id));
        if (it == g_timers.end()) return FALSE;
        t = it->second;
        g_timers.erase(it);
    }
    // WM_TIMER messages already queued are not taken back.
    StopTimer(t);
    return TRUE;
}
