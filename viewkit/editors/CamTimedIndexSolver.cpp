/*
 * Splits a move into ramps and a cruise or dwell. Solve checks the inputs, stores them in a normal
 * form (distance without sign, lower velocity first) and compares the distance with that of one
 * straight ramp, which decides whether the velocity has to rise above that ramp or dip below it.
 * The finished segments are then turned back to the real order and sign. The two distance limits
 * are worked out from the same stored values, so they need inputs that have passed the check at
 * least once.
 */
#include "viewkit/editors/CamTimedIndexSolver.h"

#include <algorithm>
#include <cmath>

namespace {
const char* const kError1 = "Error1: Profile Limited, (Exceeds Maximum Accel/Decel)";
const char* const kError2 = "Error2:  Profile Limited (Exceeds Maximum Distance)";
const char* const kError3 =
    "Error3: Profile Limited. \n(The Distance is too large and duration too small for given Max Velocity)";
const char* const kError4 = "Error4:  Profile Limited (Exceeds Maximum Distance)";
const char* const kError5 = "Error5: Profile Limited (Exceeds Maximum Accel/Decel)";
const char* const kError6 = "Error6: Profile Limited (Less than Minimum Distance)";
const char* const kError7 = "Error7: Profile Limited (Exceeds Maximum Accel/Decel)";
const char* const kError8 = "Error8: Profile Limited (Less than Minimum Distance)";
constexpr double kTiny = 1e-10;
}  // namespace

// Clearing the count also hides segments that were already added when a late test fails.
bool CamTimedIndexSolver::Fail(const char* text) {
    m_error = text;
    m_count = 0;
    return false;
}

// The array holds three segments, so a case may add at most three after m_count is reset.
void CamTimedIndexSolver::Add(double duration, double distance, int shape) {
    m_segments[static_cast<size_t>(m_count++)] = CamIndexSegment{duration, distance, shape};
}

bool CamTimedIndexSolver::_Step_CheckInputs(const CamTimedIndexInputs& in) {
    m_error.clear();
    // Written as a negated comparison so that a NaN is refused here too. The plain comparisons
    // below let a NaN through, which the loop at the end catches along with infinities.
    if (!(in.time > 0)) return Fail("Error: Duration is Zero or less");
    if (!(in.velocity > 0)) return Fail("Error: Max Velocity is Zero or less");
    if (in.acceleration < 0) return Fail("Error: Max Acceleration is less than Zero");
    if (in.deceleration < 0) return Fail("Error: Max Deceleration is less than Zero");
    if (in.initialVelocity < 0) return Fail("Error: Initial Velocity is less than zero");
    if (in.finalVelocity < 0) return Fail("Error: Final Velocity is less than zero");
    if (in.initialVelocity > in.velocity) return Fail("Error: Initial Velocity greater than Max Velocity");
    if (in.finalVelocity > in.velocity) return Fail("Error: Final Velocity greater than Max Velocity");
    for (double v : {in.distance, in.velocity, in.acceleration, in.deceleration, in.initialVelocity, in.finalVelocity,
                     in.time})
        if (!std::isfinite(v)) return Fail("Error: A timed index value is not a number");
    return true;
}

void CamTimedIndexSolver::_Step_StoreInputs(const CamTimedIndexInputs& in) {
    m_D = std::abs(in.distance);
    m_neg = in.distance < 0;
    m_Vmax = in.velocity;
    m_T = in.time;
    m_interpolation = in.interpolation;
    // A move that slows down is stored as its mirror in time, so m_V0 <= m_V1 holds from here on
    // and the rates change places with the velocities. Initial 5, final 2, acceleration 10 and
    // deceleration 20 are stored as V0 = 2, V1 = 5, A1 = 20, A2 = 10.
    m_fwd = in.finalVelocity >= in.initialVelocity;
    m_V0 = m_fwd ? in.initialVelocity : in.finalVelocity;
    m_V1 = m_fwd ? in.finalVelocity : in.initialVelocity;
    m_A1 = m_fwd ? in.acceleration : in.deceleration;
    m_A2 = m_fwd ? in.deceleration : in.acceleration;
    m_stored = true;
}

bool CamTimedIndexSolver::_Segments_AboveRamp() {
    const double T = m_T, D = m_D, V0 = m_V0, V1 = m_V1, A1 = m_A1, A2 = m_A2;
    const double Dlin = (V0 + V1) * T / 2, Alin = (V1 - V0) / T;
    const int shape = m_interpolation;
    // The straight ramp already needs the rate Alin, and covering more distance takes a steeper
    // first ramp.
    if (A1 < Alin) return Fail(kError1);
    if (A2 != 0) {
        // The distance beyond the straight ramp is a triangle over the whole time, so its height X
        // does not depend on where the peak lies. The time ta is where both ramps would meet at
        // their full rates; testing the first ramp therefore covers the second. With T = 4, D =
        // 20, V0 = V1 = 0 and both rates 10, X = 10 and ta = 2, which gives a peak of 10 and two
        // ramps of distance 10.
        const double X = 2 * (D - Dlin) / T;
        const double ta = T * (Alin + A2) / (A1 + A2);  // A1 + A2 > 0 here
        if (ta > 0) {
            if (Exceeds(X / ta, A1 - Alin)) return Fail(kError2);
            const double Vp = V0 + X + Alin * ta;
            if (Vp <= m_Vmax) {
                const double first = (V0 + Vp) * ta / 2;
                Add(ta, first, shape);
                Add(T - ta, D - first, shape);
                return true;
            }
        }
    }
    // With a rate of zero for the last ramp the velocity can't change at the end, so the cruise
    // has to run at V1 itself.
    const double Vc = A2 != 0 ? m_Vmax : V1;
    // E is the distance the ramps have to give up against cruising for the whole time; below zero
    // even that cruise is too short.
    const double E = T * Vc - D;
    if (E < -kTiny) return Fail(kError3);
    if (Vc - V0 <= kTiny) {
        // No velocity to change: the move is a cruise at Vc for the whole time, if it fits.
        if (std::abs(E) > kTiny * std::max(1.0, D)) return Fail(kError3);
        Add(T, D, 0);
        return true;
    }
    // The factor k keeps the rates of the two ramps in the ratio A1 to A2, so the test of the
    // first covers both. With T = 4, D = 24, Vc = 8, V0 = V1 = 0 and equal rates, E = 8, k = 1 and
    // ta = td = 1: the segments cover 4, 16 and 4.
    const double k = A2 != 0 ? (A1 / A2) * (Vc - V1) / (Vc - V0) : 0;
    const double ta = 2 * std::max(E, 0.0) / ((Vc - V0) + k * (Vc - V1));
    if (!(ta > 0) || Exceeds((Vc - V0) / ta, A1)) return Fail(kError4);
    const double td = k * ta;
    // The ramp fills the whole time, so no cruise of zero length is added.
    if (std::abs(ta - T) <= kTiny) {
        Add(T, D, shape);
    } else if (td == 0) {
        const double first = (V0 + Vc) * ta / 2;
        Add(ta, first, shape);
        Add(T - ta, D - first, 0);
    } else {
        const double first = (V0 + Vc) * ta / 2, last = (V1 + Vc) * td / 2;
        Add(ta, first, shape);
        // The cruise takes what the ramps leave, which keeps the sums at T and D.
        Add(T - ta - td, D - first - last, 0);
        Add(td, last, shape);
    }
    return true;
}

bool CamTimedIndexSolver::_Segments_BelowRamp() {
    const double T = m_T, D = m_D, V0 = m_V0, V1 = m_V1, A1 = m_A1, A2 = m_A2;
    const double Dlin = (V0 + V1) * T / 2, Alin = (V1 - V0) / T;
    const int shape = m_interpolation;
    if (A2 < Alin) return Fail(kError5);
    if (A1 != 0) {
        // The mirror of the peak case: Y is the depth of the dip below the straight ramp and t0
        // the time of its lowest point. With V0 = V1 = 4, T = 4, D = 12 and both rates 10, Y = 2,
        // t0 = 2 and Vlow = 2, so each ramp covers 6.
        const double Y = 2 * (Dlin - D) / T;
        const double t0 = T * (A2 - Alin) / (A1 + A2);  // A1 > 0 here
        const double tu = T - t0;
        if (tu > 0) {
            if (Exceeds(Y / tu, A2 - Alin)) return Fail(kError6);
            const double Vlow = V0 - Y + Alin * t0;
            // A negative low point would mean running backwards; such moves go on to the cases
            // with a dwell.
            if (Vlow >= 0) {
                const double first = (V0 + Vlow) * t0 / 2;
                Add(t0, first, shape);
                Add(tu, D - first, shape);
                return true;
            }
        }
    }
    if (V0 != 0 && A1 != 0) {
        // Stop, dwell at zero, start again: the restart needs a rate of its own.
        if (A2 == 0) return Fail(kError7);
        // Again k keeps the rates in the ratio A1 to A2. With V0 = V1 = 4, T = 4, D = 4 and equal
        // rates, k = 1 and td = tc = 1, which leaves a dwell of 2 between two ramps of distance 2.
        const double k = (A1 / A2) * V1 / V0;
        const double td = 2 * D / (V0 + k * V1);
        if (!(td > 0) || Exceeds(V0 / td, A1)) return Fail(kError7);
        const double tc = k * td;
        const double first = V0 * td / 2;
        Add(td, first, shape);
        Add(T - td - tc, 0, 0);
        Add(tc, D - first, shape);
        return true;
    }
    if (V0 != 0) {
        // Hold the lower velocity, then climb.
        const double E = D - T * V0;
        if (E < -kTiny) return Fail(kError8);
        if (V1 - V0 <= kTiny) {
            Add(T, D, 0);
            return true;
        }
        // The climb adds a triangle of area E to the held velocity: V0 = 2, V1 = 6, T = 4 and D =
        // 12 give E = 4 and tc = 2, so the hold covers 4 and the climb 8.
        const double tc = 2 * std::max(E, 0.0) / (V1 - V0);
        if (!(tc > 0) || Exceeds((V1 - V0) / tc, A2)) return Fail(kError8);
        Add(T - tc, V0 * (T - tc), 0);
        Add(tc, D - V0 * (T - tc), shape);
        return true;
    }
    // Dwell at zero, then climb.
    if (!(V1 > 0)) return Fail(kError8);
    const double tc = 2 * D / V1;
    if (!(tc > 0) || Exceeds(V1 / tc, A2)) return Fail(kError8);
    Add(T - tc, 0, 0);
    Add(tc, D, shape);
    return true;
}

bool CamTimedIndexSolver::_Step_CalculateSegments() {
    m_count = 0;
    const double Dlin = (m_V0 + m_V1) * m_T / 2;
    const bool ok = m_D >= Dlin ? _Segments_AboveRamp() : _Segments_BelowRamp();
    if (!ok) return false;
    // Undoes the mirroring of _Step_StoreInputs. A ramp has the same duration and distance in both
    // directions, so swapping the order is enough.
    if (!m_fwd) std::reverse(m_segments.begin(), m_segments.begin() + m_count);
    if (m_neg)
        for (int i = 0; i < m_count; ++i) m_segments[static_cast<size_t>(i)].distance = -m_segments[static_cast<size_t>(i)].distance;
    // Finite inputs can still overflow in the products above.
    for (int i = 0; i < m_count; ++i) {
        const CamIndexSegment& s = m_segments[static_cast<size_t>(i)];
        if (!std::isfinite(s.duration) || !std::isfinite(s.distance)) return Fail(kError4);
    }
    return true;
}

bool CamTimedIndexSolver::Solve(const CamTimedIndexInputs& in) {
    m_count = 0;
    // A failed check leaves the inputs of an earlier Solve stored, and this flag is how a caller
    // can tell.
    m_checkPassed = _Step_CheckInputs(in);
    if (!m_checkPassed) return false;
    _Step_StoreInputs(in);
    return _Step_CalculateSegments();
}

namespace {
bool InputsUsable(double T, double Vmax, double A1, double A2, double V0, double V1) {
    return T > 0 && Vmax > 0 && A1 >= 0 && A2 >= 0 && V0 >= 0 && V1 >= 0 && V0 <= Vmax && V1 <= Vmax;
}
}  // namespace

bool CamTimedIndexSolver::_GetMaxDistance(double& value) const {
    const double T = m_T, V0 = m_V0, V1 = m_V1, A1 = m_A1, A2 = m_A2, Vmax = m_Vmax;
    if (!m_stored || !InputsUsable(T, Vmax, A1, A2, V0, V1)) return false;
    const double Alin = (V1 - V0) / T;
    value = (V0 + V1) * T / 2;
    // On this return value already holds the straight ramp's distance, without the sign of the
    // move.
    if (A1 < Alin || A1 + A2 == 0) return false;
    const double tp = T * (Alin + A2) / (A1 + A2), Vp = V0 + A1 * tp;
    if (Vp <= Vmax) {
        value = (V1 + Vp) * (T - tp) / 2 + (Vp + V0) * tp / 2;
    } else {
        // The peak at full rates is above the maximum velocity, so the top is cut to a cruise.
        // With T = 4, V0 = V1 = 0, both rates 10 and Vmax = 8, each ramp takes 0.8 and covers 3.2,
        // and the cruise covers 19.2, 25.6 in all.
        const double ta = A1 != 0 ? (Vmax - V0) / A1 : 0, td = A2 != 0 ? (Vmax - V1) / A2 : 0;
        value = (V0 + Vmax) * ta / 2 + (V1 + Vmax) * td / 2 + (T - ta - td) * Vmax;
    }
    if (m_neg) value = -value;
    return std::isfinite(value);
}

bool CamTimedIndexSolver::_GetMinDistance(double& value) const {
    const double T = m_T, V0 = m_V0, V1 = m_V1, A1 = m_A1, A2 = m_A2;
    if (!m_stored || !InputsUsable(T, m_Vmax, A1, A2, V0, V1)) return false;
    const double Alin = (V1 - V0) / T;
    value = (V0 + V1) * T / 2;
    if (A2 < Alin || A1 + A2 == 0) return false;
    const double t0 = T * (A2 - Alin) / (A1 + A2), Vl = V0 - A1 * t0;
    if (Vl >= 0) value = (Vl + V1) * (T - t0) / 2 + (Vl + V0) * t0 / 2;
    else value = (A2 != 0 ? V1 * V1 / (2 * A2) : 0) + (A1 != 0 ? V0 * V0 / (2 * A1) : 0);
    if (m_neg) value = -value;
    return std::isfinite(value);
}
