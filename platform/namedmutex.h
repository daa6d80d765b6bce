// A mutex known by name to every thread of this process and to other
// processes: re-entrant for the holding thread, with a time-out on waits.
// Across processes it is a lock file in the user's runtime folder.
#pragma once
#include "platform/wintypes.h"

#include <memory>
#include <string>

namespace plat {

class NamedMutex {
public:
    explicit NamedMutex(const std::string& name);
    ~NamedMutex();  // releases what this object still holds
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // True when acquired within timeoutMs (INFINITE waits without limit).
    bool Lock(DWORD timeoutMs);
    // Releases one level held by the calling thread; false when it holds none.
    bool Unlock();
    const std::string& Name() const { return m_name; }

    struct State;  // shared by every object of one name in the process

private:
    std::string m_name;
    std::shared_ptr<State> m_state;
    int m_held = 0;  // levels taken through this object
};

}  // namespace plat
