/*
 * Works out the times, distances and peak velocity of a move made of two ramps with a constant
 * stretch between them. SetUnits comes before SetMove, which reads the stored invert flag;
 * SetTimed is set before a Compute method runs. ComputeRotary and ComputeAbsolute only find how
 * far to travel and hand that to Compute, which splits the distance, fits the segments to a
 * requested time and reads the results from them. A timed run leaves its changed rates in the
 * segments until the next SetMove.
 */
#include "registry/calc/CalcIndexProfile.h"

#include <algorithm>
#include <cmath>

#include "corelib/ZentarSafeMath.h"

using zentar::SafeDiv;
using zentar::SafeSqrt;

void CalcIndexProfile::SetUnits(const ZentarUnits& distance, const ZentarUnits& velocity,
                                const ZentarUnits& acceleration, bool invert) {
    m_Distance = distance;
    m_Velocity = velocity;
    m_Acceleration = acceleration;
    m_bInvert = invert;
    for (ZentarMotion* segment : {&m_AccelSegment, &m_DecelSegment}) {
        segment->SetDistanceUnits(distance);
        segment->SetVelocityUnits(velocity);
        segment->SetAccelerationUnits(acceleration);
    }
}

void CalcIndexProfile::SetMove(double velocity, double acceleration, double deceleration) {
    m_dVelocity = velocity;
    m_dAccel = acceleration;
    m_dDecel = deceleration;
    m_AccelSegment.SetVelocity(velocity);
    m_DecelSegment.SetVelocity(velocity);
    if (m_bInvert) {
        m_AccelSegment.SetAccelerationPerDuration(acceleration);
        m_DecelSegment.SetAccelerationPerDuration(deceleration);
    } else {
        m_AccelSegment.SetAccelerationPerTime(acceleration);
        m_DecelSegment.SetAccelerationPerTime(deceleration);
    }
}

void CalcIndexProfile::SetTimed(bool on, double time) {
    m_bTimed = on;
    m_dTime = time;
}

// The rate carries two time bases, the velocity's and its own, so it is converted twice: 3600
// units per minute per minute becomes 60, then 1 in seconds.
double CalcIndexProfile::_RateToResults(double rate) const {
    double r = ZentarUnits::ConvertValue(rate, m_Velocity.GetTimeBase(), kResults);
    return ZentarUnits::ConvertValue(r, m_Acceleration.GetTimeBase(), kResults);
}

double CalcIndexProfile::_RateFromResults(double rate) const {
    double r = ZentarUnits::ConvertValue(rate, kResults, m_Acceleration.GetTimeBase());
    return ZentarUnits::ConvertValue(r, kResults, m_Velocity.GetTimeBase());
}

void CalcIndexProfile::Split(double distance) {
    const double a = m_AccelSegment.GetAcceleration();
    const double d = m_DecelSegment.GetAcceleration();
    // Where the two segments meet in a triangular profile.
    double accelShare = 0, decelShare = 0;
    if (a > 0 && d > 0) {
        // The larger rate is divided by the smaller, and the second share is the remainder so that
        // both add up to the distance. With a = 300, d = 100 and distance 40, acceleration gets 10
        // and deceleration 30.
        if (d < a) {
            accelShare = SafeDiv(distance, SafeDiv(a, d) + 1);  // distance·D/(A+D)
            decelShare = distance - accelShare;
        } else {
            decelShare = SafeDiv(distance, SafeDiv(d, a) + 1);  // distance·A/(A+D)
            accelShare = distance - decelShare;
        }
    }
    m_AccelSegment.SetMaxDistance(accelShare);
    m_DecelSegment.SetMaxDistance(decelShare);
}

void CalcIndexProfile::_ApplyTimed(double d) {
    const double v = ZentarUnits::ConvertValue(m_dVelocity, m_Velocity.GetTimeBase(), kResults);
    const double A = _RateToResults(m_AccelSegment.GetAcceleration());
    const double D = _RateToResults(m_DecelSegment.GetAcceleration());
    const double T = m_dTime;
    if (v == 0 || A == 0 || D == 0 || d == 0 || T == 0) return;
    // f is the acceleration's share of the ramp time and of the ramp distance. g is the squared
    // acceleration time of a triangle at the given rates, so A·sqrt(g) is that triangle's peak.
    const double f = SafeDiv(D, A + D);
    const double g = SafeDiv(2 * d * f, A);
    double peak = v, newA = A, newD = D;
    if (d <= v * T / 2) {
        // A triangle: the acceleration segment lasts l.
        const double l = T * f;
        // The rate that covers d·f in l seconds from rest. For d = 10, T = 4 and A = D = 10, l is
        // 2, needed 2.5, the peak 5 and newD 2.5. When A is below needed, the rates stay and the
        // move takes longer than T.
        const double needed = SafeDiv(2 * d * f, l * l);
        if (A >= needed) {
            peak = l * needed;
            newD = SafeDiv(peak, T - l);
            newA = needed;
        } else {
            peak = A * SafeSqrt(g);
        }
    } else if (T > SafeDiv(d, v)) {
        // A trapezoid with ramps of r seconds in all.
        const double r = 2 * (T - SafeDiv(d, v));
        // Rates no higher than the time requires are kept; higher ones are lowered until the ramps
        // fill r. With v = 10, d = 30, T = 4 and A = D = 20, r is 2 and both rates become 10.
        if (v >= A * f * r) {
            peak = std::min(v, A * SafeSqrt(g));
        } else {
            newA = SafeDiv(v, f * r);
            newD = SafeDiv(v * D, A * f * r);
        }
    } else {
        peak = std::min(v, A * SafeSqrt(g));
    }
    const double velocity = ZentarUnits::ConvertValue(peak, kResults, m_Velocity.GetTimeBase());
    m_AccelSegment.SetVelocity(velocity);
    m_DecelSegment.SetVelocity(velocity);
    // Where the rates change, their ratio does not, so the shares that Split set earlier still
    // fit.
    m_AccelSegment.SetAccelerationPerTime(_RateFromResults(newA));
    m_DecelSegment.SetAccelerationPerTime(_RateFromResults(newD));
}

bool CalcIndexProfile::Compute(double distance, CalcIndexResults& out) {
    out = CalcIndexResults();
    if (distance == 0 || !std::isfinite(distance)) return false;
    const bool negative = distance < 0;
    const double d = std::fabs(distance);
    Split(d);
    if (m_bTimed) _ApplyTimed(d);
    out.accelDist = m_AccelSegment.GetMotionDistance();
    out.accelTime = m_AccelSegment.GetMotionTime(kResults);
    out.decelDist = m_DecelSegment.GetMotionDistance();
    out.decelTime = m_DecelSegment.GetMotionTime(kResults);
    out.atVelDist = d - (out.accelDist + out.decelDist);
    out.atVelTime = SafeDiv(m_AccelSegment.DToCu(out.atVelDist),
                            m_AccelSegment.VToCu(m_AccelSegment.GetPeakVelocity(kResults)));
    out.peakVel = m_AccelSegment.GetPeakVelocity(ZentarUnits::TIME_OWN);
    out.idxDist = out.accelDist + out.atVelDist + out.decelDist;
    if (negative) out.idxDist = -out.idxDist;
    out.idxTime = out.accelTime + out.atVelTime + out.decelTime;
    return true;
}

bool CalcIndexProfile::ComputeRotary(int type, double p, double s, double r, bool checkTarget,
                                     CalcIndexResults& out) {
    out = CalcIndexResults();
    if (p == s || r < s || (checkTarget && p > r)) return false;
    double d = 0;
    // With r = 360, start 350 and target 10, type 4 travels 340 and the other direction 20.
    if (type == 4) d = p > s ? r - (p - s) : s - p;
    else d = p > s ? p - s : r - (s - p);
    return Compute(d, out);
}

bool CalcIndexProfile::ComputeAbsolute(bool rollover, double p, double s, double r, bool checkStart,
                                       CalcIndexResults& out) {
    out = CalcIndexResults();
    if (checkStart && p == s) return false;
    if (!rollover) return Compute(std::fabs(p - s), out);
    if (s > r) return false;
    p = std::min(p, r);
    const double negative = s < p ? s + (r - p) : s - p;
    const double positive = s < p ? p - s : p + (r - s);
    // The two ways round add up to r, so a zero means that start and target are the same place,
    // such as 0 and r.
    if (negative == 0 || positive == 0) return false;
    return Compute(std::min(negative, positive), out);
}
