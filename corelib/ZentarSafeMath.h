// Division and square root for the units and motion arithmetic: a zero
// divisor, an overflow or a negative root gives 0, never inf or NaN, so
// that a page showing an unset acceleration or scaling shows 0.
#pragma once
#include <cmath>

namespace zentar {

inline double SafeDiv(double a, double b) {
    if (b == 0) return 0;
    double r = a / b;
    return std::isfinite(r) ? r : 0;
}

inline double SafeSqrt(double x) { return (x > 0 && std::isfinite(x)) ? std::sqrt(x) : 0; }

}  // namespace zentar
