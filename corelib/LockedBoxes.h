// The registry's lock, and the information boxes asked for while a thread
// holds it.
//
// A box runs an event loop: shown while the registry's lock is held, it
// stops the registry thread at its next lock, so polling stops and queued
// commands wait on the user. A box that only tells (plat::MessageBox with a
// single button, or ShowBox) asked for while the calling thread holds a
// BoxDeferringMutex is kept until that thread has let go of its last one,
// and shown then: on the GUI thread at once, from any other thread posted to
// the GUI thread without waiting. Any other event loop entered under the
// lock (a question, a dialog, a wait that pumps events) is a fault: traced
// and counted, and fatal in a debug build, where it happens.
#pragma once
#include "platform/wintypes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

// A recursive mutex that counts, per thread, how many it holds. A thread
// that already holds it takes it again without a call to the system's lock:
// the registry's calls nest it many times for each value read.
class BoxDeferringMutex {
public:
    void lock();
    bool try_lock();
    void unlock();

private:
    std::mutex m_mutex;
    // The thread that holds m_mutex (none while it is free), and how many
    // times it took it. Only the holder reads its own id here, so a relaxed
    // read tells a thread whether it is the holder.
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;
};

namespace lockedboxes {

// Shows an information box (its answer is not wanted) now, or once the
// calling thread holds no BoxDeferringMutex any more.
void ShowBox(const std::string& text, UINT type = MB_OK);

// How many BoxDeferringMutex locks the calling thread holds.
int HeldByThisThread();

// How often a thread entered a nested event loop (a box, a dialog, a wait
// that pumps events) while it held a BoxDeferringMutex. Each time is traced;
// a debug build stops the program there instead.
int EventLoopsUnderLock();

}  // namespace lockedboxes
