// Holds the registry's polling off for as long as the scope lasts: every
// exit path, an exception included, gives back exactly the suspension it
// took. The registry counts suspensions, so nested scopes are fine.
#pragma once
#include "corelib/IRegistry.h"

class PollingSuspension {
public:
    PollingSuspension(IRegistry* registry, const char* who) : m_registry(registry), m_who(who) {
        if (m_registry) m_registry->SuspendPolling(1, m_who);
    }
    ~PollingSuspension() { Release(); }
    PollingSuspension(const PollingSuspension&) = delete;
    PollingSuspension& operator=(const PollingSuspension&) = delete;

    // Gives the suspension back before the scope ends (once).
    void Release() {
        if (m_registry) m_registry->SuspendPolling(0, m_who);
        m_registry = nullptr;
    }
    bool Held() const { return m_registry != nullptr; }

private:
    IRegistry* m_registry;
    const char* m_who;
};
