// The ramp shapes of a cam table's and a timed index's segments: position,
// velocity, acceleration and jerk of one segment. A segment starts at
// position ys with velocity vs, ends with velocity ve, covers the distance d
// over the span h (master distance, or time) with the shape n; t is the
// fraction of the span (0 to 1). A shape other than square, S-curve, cosine
// or jerk-free, or a segment of no span, moves linearly.
#pragma once
#include <cmath>

namespace ramp {

constexpr double kPi = 3.141592654;
constexpr double kTwoPi = 2 * kPi;
constexpr double kPi2 = kPi * kPi;
constexpr double kFourPi2 = 4 * kPi2;

enum Shape { kLinear = 0, kSquare = 1, kSCurve = 2, kCosine = 3, kJerkFree = 4 };

struct Segment {
    double h, d, ys, vs, ve;
    int n;
};

inline int ShapeOf(const Segment& s) { return s.h == 0 ? kLinear : s.n; }

inline double Velocity(const Segment& s, double t) {
    const double dv = s.ve - s.vs;
    switch (ShapeOf(s)) {
        case kSquare: return s.vs + dv * t;
        case kSCurve: return s.vs + dv * (1 - std::cos(kPi * t)) / 2;
        case kCosine: return s.vs + (1 - std::cos(kTwoPi * t)) * (s.d - s.h * s.vs) / s.h;
        case kJerkFree: return s.vs + dv * (t - std::sin(kTwoPi * t) / kTwoPi);
        default: return s.ve;
    }
}

inline double Position(const Segment& s, double t) {
    const double u = s.h * t, dv = s.ve - s.vs;
    switch (ShapeOf(s)) {
        case kSquare: return s.ys + s.vs * u + dv * u * u / (2 * s.h);
        case kSCurve: return s.ys + u * (s.vs + dv / 2) - (dv / 2) * std::sin(kPi * t) * s.h / kPi;
        case kCosine: {
            const double w = (s.d - s.h * s.vs) / s.h;
            return s.ys + s.vs * u + w * (u - std::sin(kTwoPi * t) * s.h / kTwoPi);
        }
        case kJerkFree: return s.ys + s.vs * u + dv * s.h * (t * t / 2 - (1 - std::cos(kTwoPi * t)) / kFourPi2);
        default: return s.ys + s.d * t;
    }
}

inline double Acceleration(const Segment& s, double t) {
    const double dv = s.ve - s.vs;
    switch (ShapeOf(s)) {
        case kSquare: return dv / s.h;
        case kSCurve: return (dv / 2) * std::sin(kPi * t) * kPi / s.h;
        case kCosine: return (s.d - s.h * s.vs) / s.h * std::sin(kTwoPi * t) * kTwoPi / s.h;
        case kJerkFree: return dv * (1 - std::cos(kTwoPi * t)) / s.h;
        default: return 0;
    }
}

inline double Jerk(const Segment& s, double t) {
    const double dv = s.ve - s.vs;
    switch (ShapeOf(s)) {
        case kSCurve: return (dv / 2) * std::cos(kPi * t) * kPi2 / (s.h * s.h);
        case kCosine: return (s.d - s.h * s.vs) / s.h * std::cos(kTwoPi * t) * kFourPi2 / (s.h * s.h);
        case kJerkFree: return dv * std::sin(kTwoPi * t) * kTwoPi / (s.h * s.h);
        default: return 0;
    }
}

}  // namespace ramp
