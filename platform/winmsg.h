// Windows, registered messages and the per-thread message queues.
//
// A plat::Window is anything that receives messages: a handle (HWND), a
// caption, a visible flag and the thread that owns it. PostMessage queues a
// message for the owner thread; that thread delivers it when it pumps its
// queue: in the program the Qt event loop pumps the GUI thread (the GUI layer
// installs a waker), headless tests call plat::PumpMessages().
#pragma once
#include "platform/wintypes.h"

#include <functional>
#include <string>

struct WindowObj;
using HWND = WindowObj*;

constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
// F1 help of a window, and the context help's question which topic lies at
// a point (lParam: the screen point, x in the low word, y in the high word).
constexpr UINT WM_COMMANDHELP = 0x0365;
constexpr UINT WM_HELPHITTEST = 0x0366;

namespace plat {

class Window {
public:
    explicit Window(std::string title = {}, bool visible = false);
    virtual ~Window();  // the handle dies; messages still queued for it are dropped
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return m_hwnd; }
    std::string Title() const;
    void SetTitle(const std::string& title);
    bool IsVisible() const;
    void SetVisible(bool visible);
    DWORD OwnerThreadId() const;

    // Called on the owner thread for every delivered message.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

private:
    HWND m_hwnd;
};

// A window whose messages go to a function; handy for tests and small owners.
class FunctionWindow : public Window {
public:
    using Proc = std::function<LRESULT(UINT, WPARAM, LPARAM)>;
    FunctionWindow(Proc proc, std::string title = {}, bool visible = false)
        : Window(std::move(title), visible), m_proc(std::move(proc)) {}
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override { return m_proc ? m_proc(msg, w, l) : 0; }

private:
    Proc m_proc;
};

// Small stable id of the calling thread (never 0).
DWORD CurrentThreadId();

// Delivers every message queued for the calling thread (including those that
// arrive while it runs); returns how many were delivered.
int PumpMessages();
// Delivers at most one queued message of the calling thread; true if one was.
bool PumpOneMessage();
// Waits up to timeoutMs for a message for the calling thread; true if one is queued.
bool WaitForMessage(DWORD timeoutMs);
// Called (from the posting thread) whenever a message is queued for thread id;
// the GUI layer uses it to wake its event loop.
void SetQueueWaker(std::function<void(DWORD threadId)> waker);

// Thread messages (no window): handled by a handler the thread installs.
using ThreadMessageHandler = std::function<void(UINT, WPARAM, LPARAM)>;
void SetThreadMessageHandler(ThreadMessageHandler handler);  // for the calling thread

}  // namespace plat

// Same name, same id within the process; ids from 0xC000 up.
UINT RegisterWindowMessage(const char* name);
// Finds a live window by caption (className is ignored; pass nullptr).
HWND FindWindow(const char* className, const char* title);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
plat::Window* WindowFromHandle(HWND hwnd);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// On the owner thread the window procedure is called directly; from another
// thread the message is queued and the caller waits for the owner to handle it.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
