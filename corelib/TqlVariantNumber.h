// The number a variant gives through operator long() or operator double(), or
// the fallback where it holds nothing that converts (a text that is no number,
// a byte array, a value out of range).
#pragma once
#include "corelib/COleException.h"
#include "corelib/TqlVariant.h"

namespace tqlv {

inline long ToLong(const TqlVariant& v, long fallback = 0) {
    try {
        return static_cast<long>(v);
    } catch (const COleException&) {
        return fallback;
    }
}

inline double ToDouble(const TqlVariant& v, double fallback = 0) {
    try {
        return static_cast<double>(v);
    } catch (const COleException&) {
        return fallback;
    }
}

}  // namespace tqlv
