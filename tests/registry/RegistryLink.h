// The registry's own IRegistryIO part, which a device stream calls in the
// end-to-end tests.
#pragma once
#include "registry/CoRegistry.h"
#include "registry/IRegistryIO.h"

inline IRegistryIO* RegistryLinkOf(CoRegistry& reg) {
    void* found = nullptr;
    reg.GetRegistryInterface()->QueryInterface(IID_IRegistryIO, &found);
    return static_cast<IRegistryIO*>(found);
}
