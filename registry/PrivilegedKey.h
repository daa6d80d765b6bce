// The guard value that lets a register-mapped drive take a pre-configuration
// (Setup.ModulePrivilegedKey): written before a download, an upload or an
// update to RAM, and 0 again afterwards. Its number is shared with the
// devices; a setting may override it. It is never traced, logged or shown
// (GuardedValues masks it).
#pragma once
#include "platform/wintypes.h"
#include "registry/RegistryIds.h"

class PrivilegedKey {
public:
    static constexpr RegistryIdType kObject = 0x50A9;     // Setup
    static constexpr RegistryIdType kParameter = 0x2383;  // ModulePrivilegedKey
    static constexpr WORD kDefault = 0x5A3C;

    // The value to write: the setting "PrivilegedKey" of section "Registry"
    // of the user profile when present, else kDefault.
    static WORD Value();
};
