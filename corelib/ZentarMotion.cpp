/*
 * Computes the acceleration phase of a move: the peak velocity reached, and the distance and time
 * it takes to get there. The unit setters copy a whole ZentarUnits, value included, so they must
 * run before the setters that take plain numbers. Peak velocity is worked out in character units
 * and seconds, then scaled back to user units; the acceleration distance and the motion time are
 * derived from it.
 */
#include "corelib/ZentarMotion.h"

#include "corelib/ZentarSafeMath.h"

#include <algorithm>
#include <cmath>

using zentar::SafeDiv;
using zentar::SafeSqrt;

// Also overwrites the values of the three velocities with the value of u, so an earlier
// SetVelocity is lost.
void ZentarMotion::SetVelocityUnits(const ZentarUnits& u) {
    m_VelocityUnits = u;
    m_InitialVelocity = u;
    m_MaxVelocity = u;
    m_Velocity = u;
}

void ZentarMotion::SetDistanceUnits(const ZentarUnits& u) {
    m_DistanceUnits = u;
    m_MaxDistance = u;
}

void ZentarMotion::SetAccelerationUnits(const ZentarUnits& u) {
    m_AccelerationUnits = u;
    m_Acceleration = u;
}

void ZentarMotion::SetAccelerationPerTime(double x) {
    // Assigning a double replaces the value only; the scaling and time base from
    // SetAccelerationUnits stay.
    m_Acceleration = x;
    m_nAccelerationMode = 1;
}

void ZentarMotion::SetAccelerationPerDuration(double ms) {
    // 500 ms gives 1000000 / 500 = 2000; 0 ms gives 0.
    m_Acceleration = SafeDiv(1000000.0, ms);
    m_nAccelerationMode = 1;
}

double ZentarMotion::GetVelocity(enumTime base) const {
    // ConvertValue does not resolve TIME_OWN, so it is replaced by a real time base first.
    if (base == ZentarUnits::TIME_OWN) base = m_VelocityUnits.GetTimeBase();
    return ZentarUnits::ConvertValue(m_Velocity.GetValue(), m_Velocity.GetTimeBase(), base);
}

// Converts for one time base only: 2 with a base of seconds gives 120 for TIME_MIN, where
// _GetAcceleration gives 7200 if both its bases are seconds.
double ZentarMotion::GetAccelerationValue(enumTime base) const {
    return ZentarUnits::ConvertValue(m_Acceleration.GetValue(), m_Acceleration.GetTimeBase(), base);
}

double ZentarMotion::DToCu(double x) const { return m_DistanceUnits.GetNumberOfCharUnitsForDistance(x); }
// Velocities pass through two ratios, velocity then distance: with 10 and 100 character units per
// unit, 2 becomes 2 * 10 * 100 = 2000. CuToV undoes them in reverse order.
double ZentarMotion::VToCu(double x) const { return DToCu(m_VelocityUnits.GetNumberOfCharUnitsForDistance(x)); }
// Acceleration shares the velocity's ratio; m_AccelerationUnits supplies only a time base.
double ZentarMotion::AToCu(double x) const { return DToCu(m_VelocityUnits.GetNumberOfCharUnitsForDistance(x)); }
double ZentarMotion::CuToD(double x) const { return m_DistanceUnits.GetDistanceForNumberOfCharUnits(x); }
double ZentarMotion::CuToV(double x) const { return m_VelocityUnits.GetDistanceForNumberOfCharUnits(CuToD(x)); }
double ZentarMotion::CuToA(double x) const { return m_VelocityUnits.GetDistanceForNumberOfCharUnits(CuToD(x)); }

// An acceleration is a rate of a rate: converted once for the velocity's
// time base and once for its own.
double ZentarMotion::_GetAcceleration(enumTime base) const {
    double a = ZentarUnits::ConvertValue(m_Acceleration.GetValue(), m_VelocityUnits.GetTimeBase(), base);
    return ZentarUnits::ConvertValue(a, m_AccelerationUnits.GetTimeBase(), base);
}

double ZentarMotion::GetPeakVelocity(enumTime base) const {
    if (m_AccelerationUnits.GetTimeBase() == ZentarUnits::TIME_NONE ||
        m_VelocityUnits.GetTimeBase() == ZentarUnits::TIME_NONE)
        return 0;
    enumTime target = base == ZentarUnits::TIME_OWN ? m_VelocityUnits.GetTimeBase() : base;
    double d = DToCu(m_MaxDistance.GetValue());
    double a = AToCu(_GetAcceleration(ZentarUnits::TIME_SEC));
    double v = VToCu(ZentarUnits::ConvertValue(m_Velocity.GetValue(), m_Velocity.GetTimeBase(), ZentarUnits::TIME_SEC));
    if (a <= 0) return 0;  // no acceleration: the move never gets up to speed
    // Time to cover the whole maximum distance from standstill, from d = a * t * t / 2. With d =
    // 50 and a = 100, t is 1 s and a * t is 100, so a set velocity of 80 is reached and one of 300
    // is cut to 100.
    double t = SafeSqrt(SafeDiv(2 * d, a));
    double peak = std::min(v, a * t);
    return ZentarUnits::ConvertValue(CuToV(peak), ZentarUnits::TIME_SEC, target);
}

double ZentarMotion::_GetDistanceForAcceleration() const {
    if (m_AccelerationUnits.GetTimeBase() == ZentarUnits::TIME_NONE ||
        m_VelocityUnits.GetTimeBase() == ZentarUnits::TIME_NONE)
        return 0;
    double a = AToCu(_GetAcceleration(ZentarUnits::TIME_SEC));
    // A peak of 80 at an acceleration of 100 takes 0.8 s and covers 0.8 * 0.8 * 100 / 2 = 32
    // character units.
    double t = SafeDiv(VToCu(GetPeakVelocity(ZentarUnits::TIME_SEC)), a);
    return CuToD(t * t * a / 2);
}

double ZentarMotion::GetMotionDistance() const {
    double maxDistance = m_MaxDistance.GetValue();
    switch (m_nAccelerationMode) {
    case 1:
    case 2: {
        double d = _GetDistanceForAcceleration();
        return std::min(d, maxDistance);
    }
    case 0: {
        // Without acceleration: velocity times the move time (taken in the
        // velocity's time base), capped at a positive maximum distance.
        double t = ZentarUnits::ConvertValue(m_MoveTime.GetValue(), m_Velocity.GetTimeBase(), m_MoveTime.GetTimeBase());
        double d = m_Velocity.GetValue() * t;
        if (maxDistance > 0 && d > maxDistance) d = maxDistance;
        return d;
    }
    default:
        return m_DistanceUnits.GetValue();
    }
}

double ZentarMotion::GetMotionTime(enumTime base) const {
    // Both operands use the same base, so the quotient is a time in that base: 80 per s over 100
    // per s per s is 0.8 s.
    return SafeDiv(VToCu(GetPeakVelocity(base)), AToCu(_GetAcceleration(base)));
}

ZentarUnits ZentarMotion::_TimeFromAccelAndDistance(double distance) const {
    double a = AToCu(_GetAcceleration(ZentarUnits::TIME_SEC));
    double d = DToCu(ZentarUnits::ConvertValue(distance, m_DistanceUnits.GetTimeBase(), ZentarUnits::TIME_SEC));
    return ZentarUnits(SafeSqrt(SafeDiv(2 * d, a)), ZentarUnits::TIME_SEC);
}
