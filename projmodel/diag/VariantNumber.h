// Numbers out of registry values for the diagnostics' pages and dialogs: a
// value that holds no number gives the fallback.
#pragma once
#include "corelib/IRegistry.h"
#include "corelib/TqlVariant.h"

namespace diag {

inline long ToLong(const TqlVariant& v, long fallback = 0) {
    try {
        return static_cast<long>(v);
    } catch (...) {
        return fallback;
    }
}

// The help id of a registry item; 0 when it has none.
inline long HelpIdOf(IRegistry* reg, const RegistryIdType* address) {
    TqlVariant v(0L);
    if (reg) reg->GetAttribute(address, ATTR_HelpId, v);
    return ToLong(v);
}

}  // namespace diag
