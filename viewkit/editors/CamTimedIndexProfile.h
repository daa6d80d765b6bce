// The curves of a solved timed index: N points per segment, each with the
// time into the move (the master value) and the follower's position,
// velocity, acceleration and jerk; each segment starts at the velocity the
// one before it ended with.
#pragma once
#include "viewkit/editors/RampShape.h"
#include "viewkit/editors/CamTimedIndexSolver.h"

#include <functional>
#include <string>
#include <vector>

class CamTimedIndexProfile {
public:
    static constexpr int kDefaultPointsPerSegment = 137;
    static constexpr int kMinPointsPerSegment = 2;
    static constexpr int kMaxPointsPerSegment = 100000;
    // Points per segment, kept within kMin..kMaxPointsPerSegment.
    explicit CamTimedIndexProfile(int pointsPerSegment = kDefaultPointsPerSegment);

    // Tells of an interpolation value that is not valid (computed as Linear).
    using InvalidShape = std::function<void(int value, int segment)>;
    void SetInvalidShapeHandler(InvalidShape handler) { m_invalid = std::move(handler); }

    // Computes the curves of the solver's segments from the start velocity.
    void Compute(const CamTimedIndexSolver& solver, double startVelocity);

    int PointsPerSegment() const { return m_n; }
    int PointCount() const { return m_count * m_n; }
    const std::vector<double>& Master() const { return m_master; }
    const std::vector<double>& Position() const { return m_position; }
    const std::vector<double>& Velocity() const { return m_velocity; }
    const std::vector<double>& Acceleration() const { return m_acceleration; }
    const std::vector<double>& Jerk() const { return m_jerk; }
    const std::vector<double>& EndVelocities() const { return m_endVelocity; }

    void _AllocatePointArrays();
    void _CalculateSegmentEndVelocities(const CamTimedIndexSolver& solver, double startVelocity);
    void _CalculateMasterPoints(const CamTimedIndexSolver& solver);
    void _CalculatePoints(const CamTimedIndexSolver& solver, double startVelocity, std::vector<double>& out,
                          double (*f)(const ramp::Segment&, double));

private:
    ramp::Segment TermsOf(const CamTimedIndexSolver& solver, int i, double startVelocity) const;
    int Shape(int value) const { return value == 0 || value == 1 || value == 2 || value == 4 ? value : 0; }

    int m_n;
    int m_count = 0;
    std::vector<double> m_master, m_position, m_velocity, m_acceleration, m_jerk;
    std::vector<double> m_endVelocity;
    InvalidShape m_invalid;
};
