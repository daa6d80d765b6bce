#include "corelib/LockedBoxes.h"

#include "platform/eventloop.h"
#include "platform/gui/msgbox.h"
#include "trace/tqlTraceDlg.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

thread_local int t_held = 0;
thread_local std::vector<plat::MessageBoxRequest> t_waiting;

bool OnGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// The boxes kept while the thread held the lock, in the order asked for;
// a box may ask for more (through a lock of its own), which come after.
void ShowWaiting() {
    while (t_held == 0 && !t_waiting.empty()) {
        std::vector<plat::MessageBoxRequest> boxes;
        boxes.swap(t_waiting);
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (t_held != 0) {
                t_waiting.insert(t_waiting.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(i), boxes.end());
                return;
            }
            if (OnGuiThread()) plat::MessageBox(boxes[i]);
            else plat::PostMessageBox(boxes[i]);
        }
    }
}

std::atomic<int> g_loopsUnderLock{0};

// A nested event loop entered while this thread holds a BoxDeferringMutex:
// traced, counted, and in a debug build fatal, so that a test that reaches
// it fails at the place that does it.
void CheckNoLockHeld(const char* what) {
    if (t_held == 0) return;
    g_loopsUnderLock.fetch_add(1);
    tqlTraceDlg::PostMsg("[LockedBoxes] %s runs while the registry lock is held", what);
#ifndef NDEBUG
    std::fprintf(stderr, "%s runs while the registry lock is held\n", what);
    std::abort();
#endif
}

// A box that only tells, asked for while this thread holds a
// BoxDeferringMutex, waits for the thread's last unlock.
bool KeepWhileHeld(const plat::MessageBoxRequest& request) {
    if (t_held == 0) return false;
    t_waiting.push_back(request);
    return true;
}

[[maybe_unused]] const bool g_checkInstalled =
    (plat::SetEventLoopCheck(CheckNoLockHeld), plat::SetMessageBoxDeferral(KeepWhileHeld), true);

}  // namespace

void BoxDeferringMutex::lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == me) {
        ++m_depth;
        return;
    }
    m_mutex.lock();
    m_owner.store(me, std::memory_order_relaxed);
    m_depth = 1;
    ++t_held;
}

bool BoxDeferringMutex::try_lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == me) {
        ++m_depth;
        return true;
    }
    if (!m_mutex.try_lock()) return false;
    m_owner.store(me, std::memory_order_relaxed);
    m_depth = 1;
    ++t_held;
    return true;
}

void BoxDeferringMutex::unlock() {
    // A nested hold gives back only its count; the last one frees the lock.
    if (--m_depth > 0) return;
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_mutex.unlock();
    --t_held;
    if (t_held == 0 && !t_waiting.empty()) ShowWaiting();
}

namespace lockedboxes {

void ShowBox(const std::string& text, UINT type) {
    plat::MessageBoxRequest box;
    box.text = text;
    box.type = type;
    if (t_held > 0) {
        t_waiting.push_back(std::move(box));
        return;
    }
    if (OnGuiThread()) plat::MessageBox(box);
    else plat::PostMessageBox(box);
}

int HeldByThisThread() { return t_held; }

int EventLoopsUnderLock() { return g_loopsUnderLock.load(); }

}  // namespace lockedboxes
