// The first variable of an atomic data type in a real registry, for the
// fieldbus page tests that drop or assign one.
#pragma once
#include "corelib/IKor3Variables.h"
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
