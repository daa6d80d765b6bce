#include "viewkit/editors/CamTimedIndexProfile.h"

#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cmath>

CamTimedIndexProfile::CamTimedIndexProfile(int pointsPerSegment)
    : m_n(std::min(std::max(pointsPerSegment, kMinPointsPerSegment), kMaxPointsPerSegment)) {
    _AllocatePointArrays();
}

void CamTimedIndexProfile::_AllocatePointArrays() {
    const size_t n = static_cast<size_t>(3 * m_n);
    for (auto* a : {&m_master, &m_position, &m_velocity, &m_acceleration, &m_jerk}) a->assign(n, 0.0);
    m_endVelocity.assign(3, 0.0);
}

CamTimedIndexProfile::Terms CamTimedIndexProfile::TermsOf(const CamTimedIndexSolver& solver, int i,
                                                          double startVelocity) const {
    Terms x{};
    const CamIndexSegment& seg = solver.Segment(i);
    x.t = seg.duration;
    x.s = seg.distance;
    x.vs = i == 0 ? startVelocity : m_endVelocity[static_cast<size_t>(i - 1)];
    x.ve = m_endVelocity[static_cast<size_t>(i)];
    x.dv = x.ve - x.vs;
    x.sb = 0;
    for (int j = 0; j < i; ++j) x.sb += solver.Segment(j).distance;
    x.shape = Shape(seg.shape);
    return x;
}

void CamTimedIndexProfile::_CalculateSegmentEndVelocities(const CamTimedIndexSolver& solver, double startVelocity) {
    for (int i = 0; i < solver.SegmentCount(); ++i) {
        const CamIndexSegment& seg = solver.Segment(i);
        const double vs = i == 0 ? startVelocity : m_endVelocity[static_cast<size_t>(i - 1)];
        const int value = seg.shape;
        if (Shape(value) != value && m_invalid) m_invalid(value, i);
        double ve = 0;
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
        m_master[base] = x;
        for (int k = 1; k < m_n; ++k) {
            x += step;
            m_master[base + static_cast<size_t>(k)] = x;
        }
    }
}

void CamTimedIndexProfile::_CalculateVelocityPoints(const CamTimedIndexSolver& solver, double v0) {
    for (int i = 0; i < solver.SegmentCount(); ++i) {
        const Terms x = TermsOf(solver, i, v0);
        for (int k = 0; k < m_n; ++k) {
            const double u = static_cast<double>(k) / (m_n - 1), tau = u * x.t;
            double v = x.ve;
            if (x.shape == 1) v = x.vs + x.dv * u;
            else if (x.shape == 2) v = x.t != 0 ? x.vs + (x.dv / 2) * (1 - std::cos(kPi * tau / x.t)) : 0;
            else if (x.shape == 4) v = x.t != 0 ? x.vs + x.dv * (u - std::sin(kTwoPi * tau / x.t) / kTwoPi) : 0;
            m_velocity[static_cast<size_t>(i * m_n + k)] = v;
        }
    }
}

void CamTimedIndexProfile::_CalculatePositionPoints(const CamTimedIndexSolver& solver, double v0) {
    for (int i = 0; i < solver.SegmentCount(); ++i) {
        const Terms x = TermsOf(solver, i, v0);
        for (int k = 0; k < m_n; ++k) {
            const double u = static_cast<double>(k) / (m_n - 1), tau = u * x.t;
            double p = x.sb + x.s * u;
            if (x.t != 0) {
                if (x.shape == 1) p = x.sb + x.vs * tau + x.dv * tau * tau / (2 * x.t);
                else if (x.shape == 2)
                    p = x.sb + (x.vs + x.dv / 2) * tau - (x.dv / 2) * (x.t / kPi) * std::sin(kPi * tau / x.t);
                else if (x.shape == 4)
                    p = x.sb + x.vs * tau +
                        x.dv * x.t * (tau * tau / (2 * x.t * x.t) - (1 - std::cos(kTwoPi * tau / x.t)) / kFourPi2);
            }
            m_position[static_cast<size_t>(i * m_n + k)] = p;
        }
    }
}

void CamTimedIndexProfile::_CalculateAccelerationPoints(const CamTimedIndexSolver& solver, double v0) {
    for (int i = 0; i < solver.SegmentCount(); ++i) {
        const Terms x = TermsOf(solver, i, v0);
        for (int k = 0; k < m_n; ++k) {
            const double u = static_cast<double>(k) / (m_n - 1), tau = u * x.t;
            double a = 0;
            if (x.t != 0) {
                if (x.shape == 1) a = x.dv / x.t;
                else if (x.shape == 2) a = (x.dv / 2) * (kPi / x.t) * std::sin(kPi * tau / x.t);
                else if (x.shape == 4) a = (x.dv / x.t) * (1 - std::cos(kTwoPi * tau / x.t));
            }
            m_acceleration[static_cast<size_t>(i * m_n + k)] = a;
        }
    }
}

void CamTimedIndexProfile::_CalculateJerkPoints(const CamTimedIndexSolver& solver, double v0) {
    for (int i = 0; i < solver.SegmentCount(); ++i) {
        const Terms x = TermsOf(solver, i, v0);
        for (int k = 0; k < m_n; ++k) {
            const double u = static_cast<double>(k) / (m_n - 1), tau = u * x.t;
            double j = 0;
            if (x.t != 0) {
                if (x.shape == 2) j = (x.dv / 2) * (kPi2 / (x.t * x.t)) * std::cos(kPi * tau / x.t);
                else if (x.shape == 4) j = (kTwoPi * x.dv / (x.t * x.t)) * std::sin(kTwoPi * tau / x.t);
            }
            m_jerk[static_cast<size_t>(i * m_n + k)] = j;
        }
    }
}

void CamTimedIndexProfile::Compute(const CamTimedIndexSolver& solver, double startVelocity) {
    m_count = solver.SegmentCount();
    _CalculateMasterPoints(solver);
    _CalculateSegmentEndVelocities(solver, startVelocity);
    _CalculateVelocityPoints(solver, startVelocity);
    _CalculatePositionPoints(solver, startVelocity);
    _CalculateAccelerationPoints(solver, startVelocity);
    _CalculateJerkPoints(solver, startVelocity);
}
