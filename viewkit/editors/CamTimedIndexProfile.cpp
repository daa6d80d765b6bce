/*
 * Samples the segments of a solver into parallel arrays, where sample k of segment i stands at i *
 * m_n + k. Compute must find the end velocities before the curves, because each segment's terms
 * take their start and end velocity from them. The arrays are sized once and not cleared between
 * runs, so only the first PointCount() entries belong to the latest move.
 */
#include "viewkit/editors/CamTimedIndexProfile.h"

#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cmath>

// At least two points are needed because m_n - 1 is a divisor, both of the time step and of the
// fraction within a segment.
CamTimedIndexProfile::CamTimedIndexProfile(int pointsPerSegment)
    : m_n(std::min(std::max(pointsPerSegment, kMinPointsPerSegment), kMaxPointsPerSegment)) {
    _AllocatePointArrays();
}

void CamTimedIndexProfile::_AllocatePointArrays() {
    // Room for the three segments a solver can hold: 411 entries at the default of 137 points.
    const size_t n = static_cast<size_t>(3 * m_n);
    for (auto* a : {&m_master, &m_position, &m_velocity, &m_acceleration, &m_jerk}) a->assign(n, 0.0);
    m_endVelocity.assign(3, 0.0);
}

ramp::Segment CamTimedIndexProfile::TermsOf(const CamTimedIndexSolver& solver, int i, double startVelocity) const {
    ramp::Segment x{};
    const CamIndexSegment& seg = solver.Segment(i);
    x.h = seg.duration;
    x.d = seg.distance;
    x.vs = i == 0 ? startVelocity : m_endVelocity[static_cast<size_t>(i - 1)];
    x.ve = m_endVelocity[static_cast<size_t>(i)];
    x.ys = 0;
    // The position a segment starts from is the sum of the distances before it: after segments of
    // 2 and 6 the third starts at 8.
    for (int j = 0; j < i; ++j) x.ys += solver.Segment(j).distance;
    x.n = Shape(seg.shape);
    return x;
}

void CamTimedIndexProfile::_CalculateSegmentEndVelocities(const CamTimedIndexSolver& solver, double startVelocity) {
    for (int i = 0; i < solver.SegmentCount(); ++i) {
        const CamIndexSegment& seg = solver.Segment(i);
        const double vs = i == 0 ? startVelocity : m_endVelocity[static_cast<size_t>(i - 1)];
        const int value = seg.shape;
        if (Shape(value) != value && m_invalid) m_invalid(value, i);
        double ve = 0;
        // Shape 0 runs at the average velocity whatever the start was. The other shapes average
        // their start and end velocity, so a distance of 6 in a time of 2 from velocity 1 ends at
        // 2 * 6 / 2 - 1 = 5.
        if (Shape(value) == 0) ve = seg.duration != 0 ? seg.distance / seg.duration : 0;
        else ve = seg.duration != 0 ? 2 * seg.distance / seg.duration - vs : vs;
        m_endVelocity[static_cast<size_t>(i)] = ve;
        tqlTraceDlg::PostMsg("VelocityDelta>Segment:%d,dVelocityDelta:%f ", i, ve);
    }
}

void CamTimedIndexProfile::_CalculateMasterPoints(const CamTimedIndexSolver& solver) {
    double x = 0;
    for (int i = 0; i < solver.SegmentCount(); ++i) {
        const double step = solver.Segment(i).duration / (m_n - 1);
        const size_t base = static_cast<size_t>(i * m_n);
        // The time runs on across segments, so a boundary is stored twice, as the last sample of
        // one segment and the first of the next. With 5 points, a duration of 2 gives 0, 0.5, 1,
        // 1.5, 2, and the next segment starts at 2 again.
        m_master[base] = x;
        for (int k = 1; k < m_n; ++k) {
            x += step;
            m_master[base + static_cast<size_t>(k)] = x;
        }
    }
}

// Each point k of each segment i of one curve: f(segment, fraction of its span).
void CamTimedIndexProfile::_CalculatePoints(const CamTimedIndexSolver& solver, double v0, std::vector<double>& out,
                                            double (*f)(const ramp::Segment&, double)) {
    for (int i = 0; i < solver.SegmentCount(); ++i) {
        const ramp::Segment x = TermsOf(solver, i, v0);
        // The fraction runs from 0 to 1 with both ends included, matching the times in m_master.
        for (int k = 0; k < m_n; ++k) out[static_cast<size_t>(i * m_n + k)] = f(x, static_cast<double>(k) / (m_n - 1));
    }
}

void CamTimedIndexProfile::Compute(const CamTimedIndexSolver& solver, double startVelocity) {
    m_count = solver.SegmentCount();
    _CalculateMasterPoints(solver);
    _CalculateSegmentEndVelocities(solver, startVelocity);
    _CalculatePoints(solver, startVelocity, m_velocity, ramp::Velocity);
    _CalculatePoints(solver, startVelocity, m_position, ramp::Position);
    _CalculatePoints(solver, startVelocity, m_acceleration, ramp::Acceleration);
    _CalculatePoints(solver, startVelocity, m_jerk, ramp::Jerk);
}
