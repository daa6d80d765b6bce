// The numeric value of a variant as the description readers fill it,
// widened; INT64_MIN for a kind that holds no number.
#pragma once
#include <cstdint>

#include "corelib/TqlVariant.h"

inline int64_t Num(const TqlVariant& v) {
    switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: return v.lVal;
    case VT_UI4: return v.ulVal;
    case VT_UI1: return v.bVal;
    default: return INT64_MIN;
    }
}
