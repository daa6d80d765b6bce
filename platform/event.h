// Win32-style event: manual or auto reset, waits with a time-out in ms.
#pragma once
#include "platform/wintypes.h"
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

class Event {
public:
    explicit Event(bool manualReset = false, bool initialState = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // WAIT_OBJECT_0 when signalled (an auto-reset event is then reset), WAIT_TIMEOUT otherwise.
    DWORD Wait(DWORD timeoutMs = INFINITE);

    // WAIT_OBJECT_0 + index of the first signalled event (waitAll false), or
    // WAIT_OBJECT_0 when all are signalled (waitAll true); WAIT_TIMEOUT after timeoutMs.
    static DWORD WaitForMultiple(const std::vector<Event*>& events, bool waitAll, DWORD timeoutMs);

private:
    struct Waiter;
    bool TryTake();  // caller holds the global event lock
    bool m_manual;
    bool m_state;
    std::vector<Waiter*> m_waiters;
    friend struct EventAccess;
};

}  // namespace plat
