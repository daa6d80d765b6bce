// Numbers out of registry values for the diagnostics' pages and dialogs: a
// value that holds no number gives the fallback.
#pragma once
#include "corelib/IRegistry.h"
#include "corelib/TqlVariant.h"
#include "corelib/TqlVariantNumber.h"

namespace diag {

using tqlv::ToLong;

// The help id of a registry item; 0 when it has none.
inline long HelpIdOf(IRegistry* reg, const RegistryIdType* address) {
    TqlVariant v(0L);
    if (reg) reg->GetAttribute(address, ATTR_HelpId, v);
    return ToLong(v);
}

}  // namespace diag
