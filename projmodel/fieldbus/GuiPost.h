// Hands a registry notification to the GUI thread: the thread that made the
// object runs its handler at once; any other thread (the registry's
// polling thread) posts it, and the handler runs when the GUI thread takes
// its messages. Close() ends the hand-over; Drain() waits until a post
// another thread is making has completed.
#pragma once
#include "platform/winmsg.h"

#include <functional>
#include <memory>
#include <mutex>

class GuiPost {
public:
    using Handler = std::function<void(WPARAM)>;
    // name: the window message's name; handler: what runs on the GUI thread.
    GuiPost(const char* name, Handler handler) : m_handler(std::move(handler)) {
        m_msg = ::RegisterWindowMessage(name);
        m_wnd = std::make_unique<plat::FunctionWindow>([this](UINT msg, WPARAM w, LPARAM) -> LRESULT {
            if (msg == m_msg) m_handler(w);
            return 0;
        });
    }
    ~GuiPost() { Close(); }
    GuiPost(const GuiPost&) = delete;
    GuiPost& operator=(const GuiPost&) = delete;

    // True when the caller has nothing to run now: the change was posted to
    // the GUI thread, or the hand-over is closed. False on the GUI thread,
    // which runs the change itself.
    bool Posted(WPARAM w) {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_wnd) return true;
        if (plat::CurrentThreadId() == m_wnd->OwnerThreadId()) return false;
        ::PostMessage(m_wnd->Handle(), m_msg, w, 0);
        return true;
    }
    void Drain() { std::lock_guard<std::mutex> g(m_lock); }
    void Close() {
        std::lock_guard<std::mutex> g(m_lock);
        m_wnd.reset();
    }

private:
    Handler m_handler;
    UINT m_msg = 0;
    std::mutex m_lock;  // held while a change is posted from another thread
    std::unique_ptr<plat::FunctionWindow> m_wnd;
};
