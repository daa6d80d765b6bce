// A trapezoidal move: a velocity, an acceleration and a distance, each with
// its own scaling and time base, and the peak velocity, time and distance
// of the acceleration phase. Zero acceleration or zero units give 0, never
// an infinity or NaN.
#pragma once
#include "corelib/ZentarUnits.h"

class ZentarMotion {
public:
    using enumTime = ZentarUnits::enumTime;

    ZentarMotion() = default;
    ZentarMotion(const ZentarMotion&) = default;
    ZentarMotion& operator=(const ZentarMotion&) = default;

    void SetVelocityUnits(const ZentarUnits& u);
    void SetDistanceUnits(const ZentarUnits& u);
    void SetAccelerationUnits(const ZentarUnits& u);
    void SetInitialVelocity(double x) { m_InitialVelocity = x; }
    void SetVelocity(double x) { m_Velocity = x; }
    void SetMaxVelocity(double x) { m_MaxVelocity = x; }
    void SetMaxDistance(double x) { m_MaxDistance = x; }
    void SetAccelerationPerTime(double x);
    // The acceleration as the time in ms to reach 1000 per time unit.
    void SetAccelerationPerDuration(double ms);
    void SetMoveTime(const ZentarUnits& t) { m_MoveTime = t; }

    double GetVelocity(enumTime base) const;
    double GetAcceleration() const { return m_Acceleration.GetValue(); }
    double GetAccelerationValue(enumTime base) const;
    double GetMaxDistance() const { return m_MaxDistance.GetValue(); }
    double GetEndingVelocity() const { return 0; }
    int GetAccelerationMode() const { return m_nAccelerationMode; }

    double DToCu(double x) const;
    double VToCu(double x) const;
    double AToCu(double x) const;
    double CuToD(double x) const;
    double CuToV(double x) const;
    double CuToA(double x) const;

    double GetPeakVelocity(enumTime base) const;
    double GetMotionDistance() const;
    double GetMotionTime(enumTime base) const;

    // Time in seconds to cover distance from standstill at the acceleration.
    ZentarUnits _TimeFromAccelAndDistance(double distance) const;

private:
    double _GetAcceleration(enumTime base) const;
    double _GetDistanceForAcceleration() const;

    ZentarUnits m_VelocityUnits;
    ZentarUnits m_InitialVelocity;
    ZentarUnits m_MaxVelocity;
    ZentarUnits m_Velocity;
    ZentarUnits m_AccelerationUnits;
    ZentarUnits m_Acceleration;
    int m_nAccelerationMode = 0;
    ZentarUnits m_DistanceUnits;
    ZentarUnits m_MaxDistance;
    ZentarUnits m_MoveTime;
};
