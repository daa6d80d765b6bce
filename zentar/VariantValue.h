// The integer a registry value holds, or the fallback when it holds none
// (a text or a byte array): a device value never throws on its way into a
// device operation's decisions.
#pragma once
#include "registry/VariantInt.h"

inline int64_t IntOr(const TqlVariant& v, int64_t fallback) {
    int64_t out = fallback;
    return VariantToInt64(v, out) ? out : fallback;
}
