// The motion model of an index, jog or cam: an acceleration segment and a
// deceleration segment that meet where a triangular profile would peak,
// with the units of distance, velocity and acceleration, and the results
// that the index pages show. Results are in seconds. Every division is
// guarded: a zero rate, distance or scaling gives 0, never inf or NaN.
#pragma once
#include "corelib/ZentarMotion.h"
#include "corelib/ZentarUnits.h"

struct CalcIndexResults {
    double accelDist = 0, accelTime = 0;
    double atVelDist = 0, atVelTime = 0;
    double decelDist = 0, decelTime = 0;
    double idxDist = 0, idxTime = 0;
    double peakVel = 0;
};

class CalcIndexProfile {
public:
    // The units of the move; invert: accelerations are times in ms to
    // reach 1000 units per time unit.
    void SetUnits(const ZentarUnits& distance, const ZentarUnits& velocity, const ZentarUnits& acceleration,
                  bool invert);
    // Velocity and the two accelerations, in the units above.
    void SetMove(double velocity, double acceleration, double deceleration);
    // A timed index of move time seconds; off when time is 0.
    void SetTimed(bool on, double time);

    // Splits the distance between the segments (their maximum distances).
    void Split(double distance);
    // The move over distance (sign kept in the index distance); false when
    // nothing was computed (a zero distance).
    bool Compute(double distance, CalcIndexResults& results);
    // A rotary move to target p from s with rollover r: type 4 negative,
    // type 5 positive direction. Targets beyond r are refused once checked.
    bool ComputeRotary(int type, double target, double start, double rollover, bool checkTarget,
                       CalcIndexResults& results);
    // An absolute move, the shorter way round when rollover is on.
    bool ComputeAbsolute(bool rollover, double target, double start, double rolloverPosition, bool checkStart,
                         CalcIndexResults& results);

    const ZentarMotion& AccelSegment() const { return m_AccelSegment; }
    const ZentarMotion& DecelSegment() const { return m_DecelSegment; }

private:
    // A rate of the acceleration units in the results' time base, and back.
    double _RateToResults(double rate) const;
    double _RateFromResults(double rate) const;
    void _ApplyTimed(double distance);

    ZentarUnits m_Distance, m_Velocity, m_Acceleration;
    ZentarMotion m_AccelSegment, m_DecelSegment;
    bool m_bInvert = false;
    double m_dVelocity = 0, m_dAccel = 0, m_dDecel = 0;
    bool m_bTimed = false;
    double m_dTime = 0;
    static constexpr ZentarUnits::enumTime kResults = ZentarUnits::TIME_SEC;
};
