// The first variable of an atomic data type in a real registry, for the
// fieldbus page tests that drop or assign one, and the bytes a table
// parameter holds.
#pragma once
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "registry/VariantInt.h"

inline int FirstVariableOfType(IKor3Variables* vars, int type) {
    for (int h = 1; vars && h < 20000; ++h) {
        TqlVariant v;
        int64_t t = 0;
        if (SUCCEEDED(vars->GetVarHandleAttribute(h, ATTR_AtomicDataType, v)) && VariantToInt64(v, t) && t == type)
            return h;
    }
    return 0;
}

// The bytes of a table parameter (empty where the registry lacks it).
inline CByteArray StoredBytes(IRegistry* reg, const RegistryIdType (&at)[5]) {
    TqlVariant v;
    reg->GetAttribute(at, ATTR_cvxValue, v);
    return v.vt == VT_TQLBYTEARRAY && v.pTqlBytes ? *v.pTqlBytes : v.parray;
}
