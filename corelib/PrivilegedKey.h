// The guard value that lets a register-mapped drive take a pre-configuration
// (Setup.ModulePrivilegedKey): written before a download, an upload or an
// update to RAM, and 0 again afterwards. Its number is shared with the
// devices; a setting may override it. It is never traced, logged or shown
// (GuardedValues masks it).
#pragma once
#include "trace/GuardedParameters.h"
#include "platform/wintypes.h"
#include "corelib/RegistryEnums.h"

class PrivilegedKey {
public:
    static constexpr RegistryIdType kObject = GuardedParameters::kPrivilegedKeyObject;        // Setup
    static constexpr RegistryIdType kParameter = GuardedParameters::kPrivilegedKeyParameter;  // ModulePrivilegedKey
    static constexpr WORD kDefault = 0x5A3C;

    // The value to write: the setting "PrivilegedKey" of section "Registry"
    // of the user profile when present, else kDefault.
    static WORD Value();
};
