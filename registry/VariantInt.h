// The integer value of a variant of any integer or Boolean kind, widened to
// 64 bits so that unsigned 32-bit values keep their magnitude.
#pragma once
#include <cstdint>

#include "corelib/TqlVariant.h"

// False (and out untouched) for a kind that holds no integer.
inline bool VariantToInt64(const TqlVariantValue& v, int64_t& out) {
    switch (v.vt) {
    case VT_I1: out = v.cVal; return true;
    case VT_UI1: out = v.bVal; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_UI2: out = v.uiVal; return true;
    case VT_I4:
    case VT_INT: out = v.lVal; return true;
    case VT_UI4:
    case VT_UINT: out = v.ulVal; return true;
    case VT_BOOL: out = v.boolVal ? 1 : 0; return true;
    default: return false;
    }
}

inline bool IsIntegerKind(VARTYPE vt) {
    return vt == VT_I1 || vt == VT_UI1 || vt == VT_I2 || vt == VT_UI2 || vt == VT_I4 || vt == VT_UI4 ||
           vt == VT_INT || vt == VT_UINT;
}
