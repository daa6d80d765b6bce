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

#include <mutex>
#include <string>

// A recursive mutex that counts, per thread, how many it holds.
class BoxDeferringMutex {
public:
    void lock();
    bool try_lock();
    void unlock();

private:
    std::recursive_mutex m_mutex;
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
