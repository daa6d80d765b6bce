// The timed index of a cam instance: a move of a set distance in a set time
// from one velocity to another, bounded by a maximum velocity and the rates
// of its first and last ramp, split into at most three segments (first
// ramp, cruise or dwell, last ramp). When the limits make the move
// impossible the solver says why; it also gives the smallest and largest
// distance the other values allow.
//
// Every divisor is tested: a case whose formula would divide by zero is
// solved another way or refused with a text, so nothing infinite or
// undefined comes out.
#pragma once
#include <array>
#include <string>

struct CamTimedIndexInputs {
    double distance = 0, velocity = 0, acceleration = 0, deceleration = 0;
    double initialVelocity = 0, finalVelocity = 0, time = 0;
    int interpolation = 0;
};

struct CamIndexSegment {
    double duration = 0, distance = 0;
    int shape = 0;
};

class CamTimedIndexSolver {
public:
    // Check, store and split; false with the text of the first fault.
    // A failed check stores nothing (Stored() tells whether inputs were ever stored).
    bool Solve(const CamTimedIndexInputs& in);

    bool _Step_CheckInputs(const CamTimedIndexInputs& in);
    void _Step_StoreInputs(const CamTimedIndexInputs& in);
    bool _Step_CalculateSegments();
    // The largest and smallest distance the stored inputs allow (negated for
    // a negative move); false when there is none.
    bool _GetMaxDistance(double& value) const;
    bool _GetMinDistance(double& value) const;
    // The straight ramp's distance (V0 + V1)·T/2 of the stored inputs.
    double LinearDistance() const { return (m_V0 + m_V1) * m_T / 2; }

    const std::string& ErrorText() const { return m_error; }
    int SegmentCount() const { return m_count; }
    const CamIndexSegment& Segment(int i) const { return m_segments[static_cast<size_t>(i)]; }
    bool Negative() const { return m_neg; }
    bool Forward() const { return m_fwd; }
    double MaxVelocity() const { return m_Vmax; }
    bool Stored() const { return m_stored; }
    // Whether the last Solve got past its check (its inputs are the stored ones).
    bool CheckPassed() const { return m_checkPassed; }

private:
    bool _Segments_AboveRamp();
    bool _Segments_BelowRamp();
    bool Fail(const char* text);
    void Add(double duration, double distance, int shape);
    // The needed value is larger than the allowed one by more than a rounding.
    static bool Exceeds(double needed, double allowed) { return needed > allowed + 1e-10; }

    double m_D = 0, m_Vmax = 0, m_V0 = 0, m_V1 = 0, m_A1 = 0, m_A2 = 0, m_T = 0;
    bool m_neg = false, m_fwd = true, m_stored = false, m_checkPassed = false;
    int m_interpolation = 0;
    std::array<CamIndexSegment, 3> m_segments{};
    int m_count = 0;
    std::string m_error;
};
