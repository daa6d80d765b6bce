/*
 * Keeps the table of live windows and one message queue per thread in a single State behind a
 * single lock. Posting finds the window's owner thread, appends to its queue, signals it and calls
 * the waker; the owner later takes items off one at a time and runs the window procedure or thread
 * handler with the lock released. Handlers may therefore post, send or pump again. A send from
 * another thread travels the same way but carries a reply record that the sender waits on.
 */
#include "platform/winmsg.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

struct WindowObj {
    plat::Window* owner;
    std::string title;
    bool visible;
    DWORD thread;
};

namespace plat {
namespace {

struct Queued {
    HWND hwnd;  // null for a thread message
    UINT msg;
    WPARAM w;
    LPARAM l;
    // Set for SendMessage from another thread.
    std::shared_ptr<std::pair<std::atomic<bool>, LRESULT>> reply;
};

// Entries are made on first use and not removed, so a reference to one stays good while the lock
// is released.
struct ThreadQueue {
    std::deque<Queued> items;
    std::condition_variable cv;
    ThreadMessageHandler handler;
};

struct State {
    std::mutex lock;
    std::condition_variable sendDone;
    std::map<std::string, UINT> messages;
    UINT nextMessage = 0xC000;
    std::map<HWND, std::unique_ptr<WindowObj>> windows;
    std::map<DWORD, ThreadQueue> queues;
    std::function<void(DWORD)> waker;
};

State& S() {
    static State* s = new State;  // lives for the process; windows may die in static destructors
    return *s;
}

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// Takes the oldest item off tid's queue and runs it. lk must be held on entry and is held again on
// return, but not while the handler runs. The item leaves the queue first, so a handler that pumps
// gets the next one and not the same again.
bool DeliverOne(std::unique_lock<std::mutex>& lk, DWORD tid) {
    State& s = S();
    auto& q = s.queues[tid];
    if (q.items.empty()) return false;
    Queued item = std::move(q.items.front());
    q.items.pop_front();
    LRESULT r = 0;
    if (item.hwnd == nullptr) {
        // Copied under the lock, since the handler may install another while it runs.
        ThreadMessageHandler h = q.handler;
        lk.unlock();
        if (h) h(item.msg, item.w, item.l);
        lk.lock();
    } else {
        auto it = s.windows.find(item.hwnd);
        if (it != s.windows.end()) {
            Window* w = it->second->owner;
            lk.unlock();
            r = w->WindowProc(item.msg, item.w, item.l);
            lk.lock();
        }
    }
    if (item.reply) {
        // The result goes in before the flag, because the sender reads it as soon as it sees the
        // flag set.
        item.reply->second = r;
        item.reply->first = true;
        s.sendDone.notify_all();
    }
    return true;
}

// Needs lk held and returns with it released, so that the waker runs unlocked; a caller that still
// needs the lock takes it again, as SendMessage does.
void Enqueue(std::unique_lock<std::mutex>& lk, DWORD tid, Queued item) {
    State& s = S();
    auto& q = s.queues[tid];
    q.items.push_back(std::move(item));
    q.cv.notify_all();
    auto waker = s.waker;
    lk.unlock();
    if (waker) waker(tid);
}

}  // namespace

DWORD CurrentThreadId() {
    if (t_threadId == 0) t_threadId = g_nextThreadId++;
    return t_threadId;
}

Window::Window(std::string title, bool visible) {
    auto obj = std::make_unique<WindowObj>(WindowObj{this, std::move(title), visible, CurrentThreadId()});
    // The handle is the address of the WindowObj, which does not change when the unique_ptr moves
    // into the map.
    m_hwnd = obj.get();
    std::lock_guard<std::mutex> lk(S().lock);
    S().windows.emplace(m_hwnd, std::move(obj));
}

Window::~Window() {
    std::lock_guard<std::mutex> lk(S().lock);
    State& s = S();
    auto qit = s.queues.find(m_hwnd->thread);
    if (qit != s.queues.end()) {
        auto& items = qit->second.items;
        for (auto it = items.begin(); it != items.end();) {
            if (it->hwnd == m_hwnd) {
                // A sender still waiting is let go; its result stays at the 0 that SendMessage put
                // there.
                if (it->reply) {
                    it->reply->first = true;
                    s.sendDone.notify_all();
                }
                it = items.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Comes last, since it frees the object m_hwnd points to.
    s.windows.erase(m_hwnd);
}

std::string Window::Title() const {
    std::lock_guard<std::mutex> lk(S().lock);
    return m_hwnd->title;
}
void Window::SetTitle(const std::string& title) {
    std::lock_guard<std::mutex> lk(S().lock);
    m_hwnd->title = title;
}
bool Window::IsVisible() const {
    std::lock_guard<std::mutex> lk(S().lock);
    return m_hwnd->visible;
}
void Window::SetVisible(bool visible) {
    std::lock_guard<std::mutex> lk(S().lock);
    m_hwnd->visible = visible;
}
DWORD Window::OwnerThreadId() const { return m_hwnd->thread; }

int PumpMessages() {
    DWORD tid = CurrentThreadId();
    std::unique_lock<std::mutex> lk(S().lock);
    int n = 0;
    while (DeliverOne(lk, tid)) ++n;
    return n;
}

bool PumpOneMessage() {
    DWORD tid = CurrentThreadId();
    std::unique_lock<std::mutex> lk(S().lock);
    return DeliverOne(lk, tid);
}

bool WaitForMessage(DWORD timeoutMs) {
    DWORD tid = CurrentThreadId();
    std::unique_lock<std::mutex> lk(S().lock);
    auto& q = S().queues[tid];
    auto ready = [&] { return !q.items.empty(); };
    if (timeoutMs == INFINITE) {
        q.cv.wait(lk, ready);
        return true;
    }
    return q.cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), ready);
}

void SetQueueWaker(std::function<void(DWORD)> waker) {
    std::lock_guard<std::mutex> lk(S().lock);
    S().waker = std::move(waker);
}

void SetThreadMessageHandler(ThreadMessageHandler handler) {
    DWORD tid = CurrentThreadId();
    std::lock_guard<std::mutex> lk(S().lock);
    S().queues[tid].handler = std::move(handler);
}

}  // namespace plat

using plat::S;

UINT RegisterWindowMessage(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    std::lock_guard<std::mutex> lk(S().lock);
    auto& m = S().messages;
    auto it = m.find(name);
    if (it != m.end()) return it->second;
    // The first new name gets 0xC000, the next 0xC001.
    UINT id = S().nextMessage++;
    m.emplace(name, id);
    return id;
}

HWND FindWindow(const char*, const char* title) {
    if (title == nullptr) return nullptr;
    std::lock_guard<std::mutex> lk(S().lock);
    // The whole caption must match, case included. Among windows with the same caption the first
    // in handle order wins, which need not be the oldest.
    for (auto& [h, obj] : S().windows)
        if (obj->title == title) return h;
    return nullptr;
}

BOOL IsWindow(HWND hwnd) {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().windows.count(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard<std::mutex> lk(S().lock);
    auto it = S().windows.find(hwnd);
    return (it != S().windows.end() && it->second->visible) ? TRUE : FALSE;
}

// The pointer is used after the lock is released, so the caller must make sure the window lives
// on.
plat::Window* WindowFromHandle(HWND hwnd) {
    std::lock_guard<std::mutex> lk(S().lock);
    auto it = S().windows.find(hwnd);
    return it == S().windows.end() ? nullptr : it->second->owner;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::unique_lock<std::mutex> lk(S().lock);
    auto it = S().windows.find(hwnd);
    if (it == S().windows.end()) return FALSE;
    plat::Enqueue(lk, it->second->thread, plat::Queued{hwnd, msg, wParam, lParam, nullptr});
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::unique_lock<std::mutex> lk(S().lock);
    auto it = S().windows.find(hwnd);
    if (it == S().windows.end()) return 0;
    // The direct call runs ahead of messages still in the queue.
    if (it->second->thread == plat::CurrentThreadId()) {
        plat::Window* w = it->second->owner;
        lk.unlock();
        return w->WindowProc(msg, wParam, lParam);
    }
    auto reply = std::make_shared<std::pair<std::atomic<bool>, LRESULT>>();
    reply->first = false;
    reply->second = 0;
    plat::Enqueue(lk, it->second->thread, plat::Queued{hwnd, msg, wParam, lParam, reply});
    lk.lock();
    // While waiting, keep serving messages sent to this thread so that two
    // threads sending to each other do not dead-lock.
    DWORD self = plat::CurrentThreadId();
    // DeliverOne serves posted messages too, so unrelated handlers may run before this call
    // returns.
    while (!reply->first) {
        if (plat::DeliverOne(lk, self)) continue;
        // New items for this thread signal its queue's cv and not sendDone; the 5 ms limit makes
        // the loop look for them.
        S().sendDone.wait_for(lk, std::chrono::milliseconds(5));
    }
    return reply->second;
}

// A thread without a queue gets one here, and the message waits until that thread pumps; TRUE
// means only that it was queued.
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (threadId == 0) return FALSE;
    std::unique_lock<std::mutex> lk(S().lock);
    plat::Enqueue(lk, threadId, plat::Queued{nullptr, msg, wParam, lParam, nullptr});
    return TRUE;
}
