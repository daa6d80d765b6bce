/*
 * Holds the points of a cam table and samples the motion through them: master, position, velocity,
 * acceleration and jerk at a fixed number of samples per segment. ComputeProfile sizes the arrays,
 * then either ComputeEdited redoes what moved points touch, or the whole chain runs in order:
 * spline coefficients, end velocities, terms, samples, and the places of the points. Later steps
 * read what earlier ones wrote. Segment i ends at point i; it starts at point i-1 or, in an
 * incremental table, where the segment before ended, and there the points hold distances and
 * segment 0 exists.
 */
#include "viewkit/editors/CamTable.h"

#include <array>

#include "platform/gui/msgbox.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

const char* CamTable::ShortName(int kind) {
    static const char* const names[] = {"MF", "MFI-Abs", "MFI-Inc", "Cubic-Spline", "TIndex"};
    return kind >= 0 && kind <= kTimedIndex ? names[kind] : "";
}

const char* CamTable::LongName(int kind) {
    static const char* const names[] = {"Master-Follower", "Master-Follower-Interpolation-Absolute",
                                        "Master-Follower-Interpolation-Incremental",
                                        "Master-Follower-Spline-Interpolation", "Time Based Index"};
    return kind >= 0 && kind <= kTimedIndex ? names[kind] : "";
}

CamTable::CamTable() = default;
CamTable::~CamTable() = default;

void CamTable::SetType(int kind) {
    m_kind = kind;
    // Point 0 of an absolute table is only a start, so segments count from 1; each point of an
    // incremental table is a step of its own, so they count from 0.
    m_firstSegment = kind == kMFIInc ? 0 : 1;
}

void CamTable::CheckIndex(int i) const {
    if (i < 0 || i >= Count()) throw std::invalid_argument("cam table point index out of range");
}

// Past the last point the result is 0 and a negative index throws. GetFollower and
// GetInterpolation do the same, and the setters pass over an index beyond the end;
// SetInterpolation passes over a negative one too.
double CamTable::GetMaster(int i) const {
    if (i < 0) throw std::invalid_argument("negative cam table point index");
    return i < Count() ? m_points[static_cast<size_t>(i)].master : 0;
}

double CamTable::GetFollower(int i) const {
    if (i < 0) throw std::invalid_argument("negative cam table point index");
    return i < Count() ? m_points[static_cast<size_t>(i)].follower : 0;
}

int CamTable::GetInterpolation(int i) const {
    if (i < 0) throw std::invalid_argument("negative cam table point index");
    return i < Count() ? m_points[static_cast<size_t>(i)].interpolation : 0;
}

void CamTable::SetMaster(int i, double value) {
    if (i < 0) throw std::invalid_argument("negative cam table point index");
    if (i < Count()) m_points[static_cast<size_t>(i)].master = value;
}

void CamTable::SetFollower(int i, double value) {
    if (i < 0) throw std::invalid_argument("negative cam table point index");
    if (i < Count()) m_points[static_cast<size_t>(i)].follower = value;
}

void CamTable::SetInterpolation(int i, int number) {
    if (i >= 0 && i < Count()) m_points[static_cast<size_t>(i)].interpolation = number;
}

void CamTable::AppendPoint(double master, double follower, int interpolation) {
    tagSegment p;
    p.master = master;
    p.follower = follower;
    p.interpolation = interpolation;
    m_points.push_back(p);
}

void CamTable::SetPoint(int i, double master, double follower, int interpolation) {
    CheckIndex(i);
    tagSegment& p = m_points[static_cast<size_t>(i)];
    p.master = master;
    p.follower = follower;
    p.interpolation = interpolation;
}

void CamTable::InsertPointAfter(int i, double master, double follower, int interpolation) {
    // The index must name an existing point, so this can neither put a point in front of the first
    // nor fill an empty table; AppendPoint does the latter.
    CheckIndex(i);
    tagSegment p;
    p.master = master;
    p.follower = follower;
    p.interpolation = interpolation;
    m_points.insert(m_points.begin() + i + 1, p);
}

void CamTable::RemovePoint(int i) {
    CheckIndex(i);
    m_points.erase(m_points.begin() + i);
}

// The master length of segments first to last. With masters 1, 3 and 6 in an absolute table, (2,
// 2) gives 3 and (1, 2) gives 5; first 0 counts as 1 since no segment ends at point 0, and a
// negative first gives the master value of last itself, here 6. An incremental table adds up its
// steps instead.
double CamTable::MasterSpan(int first, int last) const {
    if (m_kind == kMFIInc) {
        double sum = 0;
        for (int i = std::max(first, 0); i <= last && i < Count(); ++i) sum += m_points[static_cast<size_t>(i)].master;
        return sum;
    }
    if (last < 0) return 0;
    if (first == 0) first = 1;
    if (first < 0) return GetMaster(last);
    return GetMaster(last) - GetMaster(first - 1);
}

double CamTable::FollowerSpan(int first, int last) const {
    if (m_kind == kMFIInc) {
        double sum = 0;
        for (int i = std::max(first, 0); i <= last && i < Count(); ++i) sum += m_points[static_cast<size_t>(i)].follower;
        return sum;
    }
    if (last < 0) return 0;
    // Unlike MasterSpan, first 0 gives the follower value itself, the offset of point 0 included:
    // followers 1 and 4 give 4 for (0, 1) but 3 for (1, 1). The terms rely on this for a segment's
    // start position.
    return first > 0 ? GetFollower(last) - GetFollower(first - 1) : GetFollower(last);
}

double CamTable::FirstMaster() const { return m_kind == kMFIInc || Count() == 0 ? 0 : m_points[0].master; }

void CamTable::SetPointsPerSegment(int p) {
    // Samples are placed at k / (points - 1), so the lower limit must stay at 2 or more.
    m_pointsPerSegment = std::min(std::max(p, kMinPointsPerSegment), kMaxPointsPerSegment);
}

void CamTable::Allocate() {
    const size_t n = static_cast<size_t>(Count() + 2) * static_cast<size_t>(m_pointsPerSegment);
    // A change of size clears the arrays, and with the old samples gone nothing may be reused.
    // With 4 points of an absolute table and 10 samples a segment they hold 60 entries, of which
    // m_samples counts the 30 in use.
    if (m_master.size() != n) {
        for (auto* a : {&m_master, &m_velocity, &m_acceleration, &m_jerk, &m_position}) a->assign(n, 0.0);
        m_samplesComputed = false;
    }
    // Every end velocity is written by a computation (the last stays 0);
    // those of the last one are kept for an edit's computation to start from.
    if (m_endVelocity.size() != static_cast<size_t>(Count()) + 1) m_endVelocity.assign(static_cast<size_t>(Count()) + 1, 0.0);
    const int segments = Count() - m_firstSegment;
    m_samples = segments > 0 ? segments * m_pointsPerSegment : 0;
}

// A cubic run s..e (segments) through points s-1..e with slope a at its start
// and b at its end: one segment in Hermite form, more as a clamped spline.
void CamTable::PutCoefficient(int i, const std::array<double, 3>& c) {
    // A segment's cubic is c[0]*u^3 + c[1]*u^2 + c[2]*u above its start position, u being the
    // master distance from its start. The range of segments whose coefficients really changed is
    // widened here, and ComputeEdited, which empties it first, uses it to pick the segments to
    // sample again.
    std::array<double, 3>& now = m_coefficients[static_cast<size_t>(i)];
    if (std::memcmp(now.data(), c.data(), sizeof c) != 0) {
        m_coefficientsFrom = std::min(m_coefficientsFrom, i);
        m_coefficientsTo = std::max(m_coefficientsTo, i);
    }
    now = c;
}

void CamTable::SolveRun(int s, int e, double a, double b) {
    // Set to 1 only by the full solve at the end: a single segment, or a run left straight, keeps
    // no rows that ResolveRun could start from.
    m_solveOk[static_cast<size_t>(s)] = 0;
    if (s == e) {
        const double h = MasterSpan(s, s), d = FollowerSpan(s, s);
        if (h == 0) {
            PutCoefficient(s, {0, 0, a});
            return;
        }
        // The two conditions are that the cubic reaches d at u = h and has slope b there. With h =
        // 2, d = 4 and both slopes 0, e1 is 4 and e2 is 0, which gives -1, 3 and 0: at u = 2 the
        // position is -8 + 12 = 4 and the slope -12 + 12 = 0.
        const double e1 = d - h * a, e2 = h * (b - a);
        PutCoefficient(s, {(e2 - 2 * e1) / (h * h * h), (3 * e1 - e2) / (h * h), a});
        return;
    }
    // One unknown more than segments: a run of segments 2 to 4 has 4 unknowns, kept at indexes 2
    // to 5. The segment after a run is never cubic, so the next run starts at e + 2 or later and
    // the kept rows of two runs do not overlap. An unknown is a sixth of the curve's second
    // derivative.
    const int m = e - s + 2;  // unknowns q_s .. q_(e+1)
    // The eliminated rows and the unknowns are kept, at the unknowns' points.
    double* const diag = &m_solveDiag[static_cast<size_t>(s)];
    double* const rhs = &m_solveRhs[static_cast<size_t>(s)];
    double* const q = &m_solveQ[static_cast<size_t>(s)];
    std::vector<double> sub(static_cast<size_t>(m)), sup(static_cast<size_t>(m)), hs(static_cast<size_t>(e - s + 1)),
        ms(static_cast<size_t>(e - s + 1));
    for (int j = s; j <= e; ++j) {
        const double h = MasterSpan(j, j);
        hs[static_cast<size_t>(j - s)] = h;
        ms[static_cast<size_t>(j - s)] = h != 0 ? FollowerSpan(j, j) / h : 0;
    }
    // The first row makes the slope at the run's start equal a, the rows between make the slopes
    // agree where two segments meet, and the last row makes the end slope b. For two segments of
    // length 1 with chord slopes 1 and -1 and a = b = 0 the right sides are 1, -2 and 1, and the
    // unknowns come out as 1, -1 and 1.
    diag[0] = 2 * hs[0];
    sup[0] = hs[0];
    rhs[0] = ms[0] - a;
    for (int r = 1; r < m - 1; ++r) {
        const auto k = static_cast<size_t>(r);
        sub[k] = hs[k - 1];
        diag[k] = 2 * (hs[k - 1] + hs[k]);
        sup[k] = hs[k];
        rhs[k] = ms[k] - ms[k - 1];
    }
    const auto last = static_cast<size_t>(m - 1);
    sub[last] = hs[last - 1];
    diag[last] = 2 * hs[last - 1];
    rhs[last] = b - ms[last - 1];
    // Forward elimination and back substitution; a zero pivot (a run with a
    // zero-length segment) leaves the run straight.
    for (size_t k = 1; k <= last; ++k) {
        if (diag[k - 1] == 0) {
            for (int j = s; j <= e; ++j) PutCoefficient(j, {0, 0, ms[static_cast<size_t>(j - s)]});
            return;
        }
        const double w = sub[k] / diag[k - 1];
        diag[k] -= w * sup[k - 1];
        rhs[k] -= w * rhs[k - 1];
    }
    if (diag[last] == 0) {
        for (int j = s; j <= e; ++j) PutCoefficient(j, {0, 0, ms[static_cast<size_t>(j - s)]});
        return;
    }
    q[last] = rhs[last] / diag[last];
    for (size_t k = last; k-- > 0;) q[k] = (rhs[k] - sup[k] * q[k + 1]) / diag[k];
    for (int j = s; j <= e; ++j) {
        const auto k = static_cast<size_t>(j - s);
        const double h = hs[k];
        PutCoefficient(j, {h != 0 ? (q[k + 1] - q[k]) / h : 0, 3 * q[k], ms[k] - h * (2 * q[k] + q[k + 1])});
    }
    m_solveOk[static_cast<size_t>(s)] = 1;
}

namespace {
// The bits are compared because == would call a NaN different from itself, and so always changed,
// and would call 0.0 and -0.0 equal though they can lead to different results.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// The solve of a tridiagonal system changes, where some of its rows change,
// in a stretch around them that fades to nothing within the numbers' precision
// (a spline's change fades by about 0.27 a segment): rows are eliminated again
// from the first changed one until a row comes out as the last solve had it,
// to the bit, past the last changed one (every row after it would too); the
// unknowns are substituted back from there until one comes out as before,
// below the first changed row. Each value is computed as SolveRun computes it.
bool CamTable::ResolveRun(int s, int e, double a, double b, int firstRow, int lastRow) {
    const int m = e - s + 2, last = m - 1;
    double* const diag = &m_solveDiag[static_cast<size_t>(s)];
    double* const rhs = &m_solveRhs[static_cast<size_t>(s)];
    double* const q = &m_solveQ[static_cast<size_t>(s)];
    const auto h = [&](int k) { return MasterSpan(s + k, s + k); };
    const auto slope = [&](int k, double hk) { return hk != 0 ? FollowerSpan(s + k, s + k) / hk : 0; };
    int k = firstRow;
    for (; k <= last; ++k) {
        double d = 0, r = 0, sub = 0;
        if (k == 0) {
            const double h0 = h(0);
            d = 2 * h0;
            r = slope(0, h0) - a;
        } else {
            const double hp = h(k - 1), mp = slope(k - 1, hp);
            sub = hp;
            if (k == last) {
                d = 2 * hp;
                r = b - mp;
            } else {
                const double hk = h(k);
                d = 2 * (hp + hk);
                r = slope(k, hk) - mp;
            }
            // Rows above may already be replaced when this gives up; the caller then runs
            // SolveRun, which builds the run's rows anew.
            if (diag[k - 1] == 0) return false;
            const double w = sub / diag[k - 1];
            d -= w * hp;
            r -= w * rhs[k - 1];
        }
        if (k > lastRow && SameBits(d, diag[k]) && SameBits(r, rhs[k])) break;
        diag[k] = d;
        rhs[k] = r;
    }
    const int same = k;  // rows from here on, and their unknowns, are as they were
    // When elimination stopped early, the unknown at same still holds and substitution goes
    // upwards from it; only when it ran through the last row is the last unknown computed anew.
    int j = same - 1;
    if (same > last) {
        if (diag[last] == 0) return false;
        q[last] = rhs[last] / diag[last];
        j = last - 1;
    }
    for (; j >= 0; --j) {
        const double v = (rhs[j] - h(j) * q[j + 1]) / diag[j];
        if (j < firstRow && SameBits(v, q[j])) break;
        q[j] = v;
    }
    // Segment c uses unknowns c and c + 1, so the segment at the unknown that came out unchanged
    // is included: its other unknown may have changed.
    for (int c = std::max(j, 0); c <= std::min(same - 1, last - 1); ++c) {
        const double hc = h(c), mc = slope(c, hc);
        PutCoefficient(s + c, {hc != 0 ? (q[c + 1] - q[c]) / hc : 0, 3 * q[c], mc - hc * (2 * q[c] + q[c + 1])});
    }
    return true;
}

void CamTable::ComputeSplineCoefficients() {
    if (m_kind != kSpline) {
        m_coefficients.clear();
        return;
    }
    m_coefficients.assign(static_cast<size_t>(Count()), {0, 0, 0});
    m_solveDiag.assign(static_cast<size_t>(Count()) + 1, 0.0);
    m_solveRhs.assign(static_cast<size_t>(Count()) + 1, 0.0);
    m_solveQ.assign(static_cast<size_t>(Count()) + 1, 0.0);
    m_solveOk.assign(static_cast<size_t>(Count()) + 1, 0);
    // r is the first segment of the run being gathered and a the slope at its start. A segment of
    // another shape is taken as straight here, and its slope is the end slope of the run before
    // and the start slope of the run after. With segments 1 to 5 and only 3 not cubic, the runs
    // are 1-2 from the initial velocity to that slope and 4-5 from that slope to the final
    // velocity.
    int r = 1;
    double a = m_initialVelocity;
    for (int i = 1; i < Count(); ++i) {
        if (GetInterpolation(i) == kCubic) continue;
        const double h = MasterSpan(i, i), d = FollowerSpan(i, i);
        const double slope = h != 0 ? d / h : 0;
        PutCoefficient(i, {0, 0, slope});
        if (r < i) SolveRun(r, i - 1, a, slope);
        r = i + 1;
        a = slope;
    }
    if (r <= Count() - 1) SolveRun(r, Count() - 1, a, m_finalVelocity);
}

// Each segment's samples are placed from its own start, so that a point
// moved changes the samples of its own segments only (a running sum of
// steps would carry its rounding into every sample after it).
void CamTable::MasterSamplesOf(int i, double start, size_t j) {
    // Both ends are sampled, so the master value where two segments meet occurs twice. With 5
    // samples, start 3 and h 2 they are 3, 3.5, 4, 4.5 and 5.
    const int steps = m_pointsPerSegment - 1;
    const double h = MasterSpan(i, i);
    for (int k = 0; k <= steps; ++k) m_master[j + static_cast<size_t>(k)] = start + h * (static_cast<double>(k) / steps);
}

void CamTable::ComputeMasterSamples() {
    double before = 0;
    size_t j = 0;
    for (int i = m_firstSegment; i < Count(); ++i) {
        MasterSamplesOf(i, SegmentStart(i, before), j);
        before += m_points[static_cast<size_t>(i)].master;
        j += static_cast<size_t>(m_pointsPerSegment);
    }
}

// Gives the results a number no other computation in the process has, from 1 up, and notes which
// samples and points differ from the computation numbered since; 0 there means that nothing was
// reused. The ranges leave out their end: with segments from 1 and 10 samples each, segments 2 to
// 3 give samples 10 to 30 and points 2 to 4. When last is below first, nothing changed and the
// ranges stay at their defaults.
void CamTable::Computed(unsigned long long since, int first, int last) {
    static std::atomic<unsigned long long> computations{0};
    m_computation = ++computations;
    m_changes = Changes{};
    m_changes.since = since;
    if (Count() <= m_firstSegment) {
        m_changes.endPoint = Count();  // no segment: the points alone
        return;
    }
    if (last < first) return;
    m_changes.first = (first - m_firstSegment) * m_pointsPerSegment;
    m_changes.end = (last - m_firstSegment + 1) * m_pointsPerSegment;
    // The first point's place is the first segment's start.
    m_changes.firstPoint = first == m_firstSegment ? 0 : first;
    m_changes.endPoint = last + 1;
}

int CamTable::ValidShape(int n) { return n >= kLinear && n <= kCubic ? n : -1; }

double CamTable::EndVelocityOf(int i) const {
    const double h = MasterSpan(i, i), d = FollowerSpan(i, i);
    const double vs = i == m_firstSegment ? m_initialVelocity : m_endVelocity[static_cast<size_t>(i - 1)];
    const int n = GetInterpolation(i);
    switch (ValidShape(n)) {
        case kLinear: return h != 0 ? d / h : 0;
        // These shapes cover the segment at the mean of start and end velocity, so d / h = (vs +
        // ve) / 2: h = 2, d = 3 and vs = 1 give an end velocity of 2. A segment of no length keeps
        // the velocity it starts with.
        case kSquare:
        case kSCurve:
        case kJerkFree: return h != 0 ? 2 * d / h - vs : vs;
        case kCosine: return vs;
        case kCubic:
            if (!m_coefficients.empty()) {
                const auto& c = m_coefficients[static_cast<size_t>(i)];
                return c[2] + 2 * c[1] * h + 3 * c[0] * h * h;
            }
            return 0;
        default: {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Error. Interpolation Value (%d) in segment %d is not valid, it is defaulted to linear.", n, i);
            plat::MessageBox(text, {}, MB_OK);
            return h != 0 ? d / h : 0;
        }
    }
}

void CamTable::ComputeEndVelocities() {
    if (m_firstSegment == 1 && Count() > 0) m_endVelocity[0] = m_initialVelocity;
    // Upwards, since each end velocity is the next segment's start velocity.
    for (int i = m_firstSegment; i < Count(); ++i) m_endVelocity[static_cast<size_t>(i)] = EndVelocityOf(i);
}

// Reads m_endVelocity, so the end velocities must be current. For an incremental table each call
// adds up all earlier followers, which TermsAt avoids by taking the running sum.
CamTable::SegmentTerms CamTable::Terms(int i) const {
    SegmentTerms t{};
    t.h = MasterSpan(i, i);
    t.d = FollowerSpan(i, i);
    t.ys = i >= 1 ? FollowerSpan(0, i - 1) : 0;
    t.vs = i == m_firstSegment ? m_initialVelocity : m_endVelocity[static_cast<size_t>(i - 1)];
    t.ve = m_endVelocity[static_cast<size_t>(i)];
    t.n = ValidShape(GetInterpolation(i));
    if (t.n < 0) t.n = kLinear;
    // A segment without master length is no motion.
    if (t.h == 0 && t.n != kLinear) t.n = kLinear;
    return t;
}

CamTable::SegmentTerms CamTable::TermsOf(int i) const {
    if (i >= 0 && static_cast<size_t>(i) < m_terms.size()) return m_terms[static_cast<size_t>(i)];
    return Terms(i);
}

CamTable::SegmentTerms CamTable::TermsAt(int i, double ys) const {
    SegmentTerms t{};
    t.h = MasterSpan(i, i);
    t.d = FollowerSpan(i, i);
    t.ys = m_kind == kMFIInc ? ys : (i >= 1 ? FollowerSpan(0, i - 1) : 0);
    t.vs = i == m_firstSegment ? m_initialVelocity : m_endVelocity[static_cast<size_t>(i - 1)];
    t.ve = m_endVelocity[static_cast<size_t>(i)];
    t.n = ValidShape(GetInterpolation(i));
    if (t.n < 0 || t.h == 0) t.n = kLinear;
    return t;
}

void CamTable::ComputeTerms() {
    m_terms.assign(static_cast<size_t>(Count()), SegmentTerms{});
    double ys = 0;
    for (int i = m_firstSegment; i < Count(); ++i) {
        const SegmentTerms t = TermsAt(i, ys);
        ys += t.d;
        m_terms[static_cast<size_t>(i)] = t;
    }
}

// The value at k / steps of segment i. For h = 2 and coefficients -1, 3 and 0, step 1 of 2 lies at
// u = 1 and gives 0 + 6 - 3 = 3; PositionAt gives 2 above the start there. A cubic in a table of
// another kind has no coefficients: it stands still at its start position.
double CamTable::VelocityAt(int steps, int k, int i) const {
    const SegmentTerms s = TermsOf(i);
    const double t = static_cast<double>(k) / steps, u = s.h * t;
    if (s.n != kCubic) return ramp::Velocity(s, t);
    if (m_coefficients.empty()) return 0;
    const auto& c = m_coefficients[static_cast<size_t>(i)];
    return c[2] + 2 * c[1] * u + 3 * c[0] * u * u;
}

double CamTable::PositionAt(int steps, int k, int i) const {
    const SegmentTerms s = TermsOf(i);
    const double t = static_cast<double>(k) / steps, u = s.h * t;
    if (s.n != kCubic) return ramp::Position(s, t);
    if (m_coefficients.empty()) return s.ys;
    const auto& c = m_coefficients[static_cast<size_t>(i)];
    return s.ys + c[2] * u + c[1] * u * u + c[0] * u * u * u;
}

double CamTable::AccelerationAt(int steps, int k, int i) const {
    const SegmentTerms s = TermsOf(i);
    const double t = static_cast<double>(k) / steps, u = s.h * t;
    if (s.n != kCubic) return ramp::Acceleration(s, t);
    if (m_coefficients.empty()) return 0;
    const auto& c = m_coefficients[static_cast<size_t>(i)];
    return 2 * c[1] + 6 * c[0] * u;
}

double CamTable::JerkAt(int steps, int k, int i) const {
    const SegmentTerms s = TermsOf(i);
    if (s.n != kCubic) return ramp::Jerk(s, static_cast<double>(k) / steps);
    return m_coefficients.empty() ? 0 : 6 * m_coefficients[static_cast<size_t>(i)][0];
}

namespace {

bool SameTerms(const ramp::Segment& a, const ramp::Segment& b) {
    return a.n == b.n && SameBits(a.h, b.h) && SameBits(a.d, b.d) && SameBits(a.ys, b.ys) && SameBits(a.vs, b.vs) &&
           SameBits(a.ve, b.ve);
}

}  // namespace

// Every value is what VelocityAt, PositionAt, AccelerationAt and JerkAt give for it.
void CamTable::SamplesOf(int i, double start, size_t j) {
    const auto at = static_cast<size_t>(i);
    // Reads the stored terms, so m_terms[i] has to be set first. The formulas repeat those of the
    // four At methods term by term; a change in one place belongs in the other as well. j is the
    // index of the segment's first sample.
    const SegmentTerms& s = m_terms[at];
    const bool cubic = s.n == kCubic;
    const bool none = m_coefficients.empty();
    const std::array<double, 3> c = cubic && !none ? m_coefficients[at] : std::array<double, 3>{};
    const int p = m_pointsPerSegment, steps = p - 1;
    MasterSamplesOf(i, start, j);
    for (int k = 0; k < p; ++k, ++j) {
        const double t = static_cast<double>(k) / steps, u = s.h * t;
        if (!cubic) {
            m_velocity[j] = ramp::Velocity(s, t);
            m_position[j] = ramp::Position(s, t);
            m_acceleration[j] = ramp::Acceleration(s, t);
            m_jerk[j] = ramp::Jerk(s, t);
        } else if (none) {
            m_velocity[j] = 0;
            m_position[j] = s.ys;
            m_acceleration[j] = 0;
            m_jerk[j] = 0;
        } else {
            m_velocity[j] = c[2] + 2 * c[1] * u + 3 * c[0] * u * u;
            m_position[j] = s.ys + c[2] * u + c[1] * u * u + c[0] * u * u * u;
            m_acceleration[j] = 2 * c[1] + 6 * c[0] * u;
            m_jerk[j] = 6 * c[0];
        }
    }
}

// The computed start and end velocities and the places of the points of
// segments first to last (the first point's too from the first segment on).
void CamTable::PlacePoints(int first, int last) {
    const int p = m_pointsPerSegment;
    m_calcStartVelocity = m_samples >= 2 ? m_velocity[0] : 0;
    m_calcEndVelocity = m_samples >= 2 ? m_velocity[static_cast<size_t>(m_samples - 1)] : 0;
    if (m_firstSegment == 1 && Count() > 0 && first <= m_firstSegment) {
        m_points[0].endMaster = m_samples > 0 ? m_master[0] : m_points[0].master;
        m_points[0].endFollower = m_points[0].follower;
    }
    for (int i = std::max(first, m_firstSegment); i <= last && i < Count(); ++i) {
        const auto end = static_cast<size_t>((i - m_firstSegment + 1) * p - 1);
        m_points[static_cast<size_t>(i)].endMaster = m_master[end];
        m_points[static_cast<size_t>(i)].endFollower = m_position[end];
    }
}

// Recomputes only what moved points affect and returns true, or returns false so that
// ComputeProfile does the whole. Every refusal comes before any kept result is changed. An
// incremental table is refused because one step moves the start of every segment after it.
bool CamTable::ComputeEdited() {
    const int n = Count();
    if (!m_samplesComputed || m_computedPointsPerSegment != m_pointsPerSegment || m_computedFirstSegment != m_firstSegment ||
        m_computedKind != m_kind || m_kind == kMFIInc || m_computedPoints.size() != m_points.size() ||
        !SameBits(m_computedInitialVelocity, m_initialVelocity) || !SameBits(m_computedFinalVelocity, m_finalVelocity) ||
        m_terms.size() != m_points.size() || (m_kind == kSpline && !m_solveKept))
        return false;
    // The points moved; a shape changed (or one not valid, which the full
    // computation reports) is computed whole.
    int lo = n, hi = -1;
    for (int i = 0; i < n; ++i) {
        const tagSegment &now = m_points[static_cast<size_t>(i)], &was = m_computedPoints[static_cast<size_t>(i)];
        if (now.interpolation != was.interpolation || (i >= m_firstSegment && ValidShape(now.interpolation) < 0))
            return false;
        if (!SameBits(now.master, was.master) || !SameBits(now.follower, was.follower)) {
            lo = std::min(lo, i);
            hi = i;
        }
    }
    // A point is the end of its segment and the start of the next one.
    const int first = std::max(lo, m_firstSegment), last = std::min(hi + 1, n - 1);
    // When point 2 of 6 moved, segments 2 and 3 are touched. An absolute table of one point has no
    // segment to update, and the full computation takes it.
    if (hi >= 0 && first > last) return false;
    m_coefficientsFrom = n;
    m_coefficientsTo = -1;
    if (m_kind == kSpline && hi >= 0) {
        // The runs of cubic segments between the others, as
        // ComputeSplineCoefficients walks them: a run is solved again where
        // its segments or the slopes at its ends changed.
        const auto moved = [&](int i) { return i >= first && i <= last; };
        int r = 1;
        double a = m_initialVelocity;
        bool aChanged = false;
        for (int i = 1; i <= n; ++i) {
            if (i < n && m_points[static_cast<size_t>(i)].interpolation == kCubic) continue;
            double b = m_finalVelocity;
            bool bChanged = false;
            if (i < n) {
                // A segment that is not cubic keeps its slope in c[2], so the last computation's
                // slope is at hand to compare with.
                b = m_coefficients[static_cast<size_t>(i)][2];
                if (moved(i)) {
                    const double h = MasterSpan(i, i), d = FollowerSpan(i, i);
                    const double slope = h != 0 ? d / h : 0;
                    bChanged = !SameBits(slope, b);
                    b = slope;
                    PutCoefficient(i, {0, 0, slope});
                }
            }
            if (r < i) {
                // Segment j enters rows j - s and j - s + 1. In a run of segments 1 to 8 with 4
                // and 5 moved, rows 3 to 5 of 0 to 8 change; a changed start slope adds row 0, a
                // changed end slope the last row, and endRow stays -1 when nothing touches the
                // run.
                const int s = r, e = i - 1, lastRow = e - s + 1;
                int firstRow = lastRow + 1, endRow = -1;
                if (std::max(s, first) <= std::min(e, last)) {
                    firstRow = std::max(s, first) - s;
                    endRow = std::min(e, last) - s + 1;
                }
                if (aChanged) {
                    firstRow = 0;
                    endRow = std::max(endRow, 0);
                }
                if (bChanged) {
                    firstRow = std::min(firstRow, lastRow);
                    endRow = lastRow;
                }
                if (endRow >= 0 && (s == e || !m_solveOk[static_cast<size_t>(s)] || !ResolveRun(s, e, a, b, firstRow, endRow)))
                    SolveRun(s, e, a, b);
            }
            if (i < n) {
                r = i + 1;
                a = b;
                aChanged = bChanged;
            }
        }
    }
    // End velocities from the first segment whose own values changed, on
    // until one comes out as before past the last such segment.
    int veFrom = n, veTo = -1;
    if (hi >= 0) {
        // A square, S-curve or jerk-free segment passes a changed start velocity on with its sign
        // turned and a cosine as it is, while a linear one ends the change, so the loop may go
        // well past the moved points.
        const int from = std::min(first, m_coefficientsFrom), to = std::max(last, m_coefficientsTo);
        for (int i = std::max(from, m_firstSegment); i < n; ++i) {
            const double ve = EndVelocityOf(i);
            const bool same = SameBits(ve, m_endVelocity[static_cast<size_t>(i)]);
            m_endVelocity[static_cast<size_t>(i)] = ve;
            if (!same) {
                veFrom = std::min(veFrom, i);
                veTo = i;
            } else if (i > to) {
                break;
            }
        }
    }
    // Terms, and the samples of each segment whose terms, coefficients or
    // start changed.
    int changedFrom = n, changedTo = -1;
    const auto changed = [&](int i) {
        changedFrom = std::min(changedFrom, i);
        changedTo = std::max(changedTo, i);
    };
    if (hi >= 0) {
        const int from = std::max(std::min({first, veFrom, m_coefficientsFrom}), m_firstSegment);
        // veTo + 1, because an end velocity is also the start velocity of the segment after.
        const int to = std::min(std::max({last, veTo + 1, m_coefficientsTo}), n - 1);
        for (int i = from; i <= to; ++i) {
            const auto at = static_cast<size_t>(i);
            const SegmentTerms t = TermsAt(i, 0);
            const size_t j = static_cast<size_t>((i - m_firstSegment) * m_pointsPerSegment);
            if (!SameTerms(t, m_terms[at]) || !SameBits(m_master[j], SegmentStart(i, 0)) ||
                (t.n == kCubic && i >= m_coefficientsFrom && i <= m_coefficientsTo))
                changed(i);
            m_terms[at] = t;
        }
        for (int i = changedFrom; i <= changedTo; ++i)
            SamplesOf(i, SegmentStart(i, 0), static_cast<size_t>((i - m_firstSegment) * m_pointsPerSegment));
        for (int i = lo; i <= hi; ++i) m_computedPoints[static_cast<size_t>(i)] = m_points[static_cast<size_t>(i)];
    }
    // The number passed is the one before this computation: results from it need only the changed
    // range brought up to date.
    Computed(m_computation, changedFrom, changedTo);
    // Every point is placed again: a point set anew (removed and appended)
    // comes without its place.
    PlacePoints(0, n - 1);
    return true;
}

void CamTable::ComputeProfile() {
    Allocate();
    if (ComputeEdited()) return;
    // The last computation's terms and coefficients, to find the segments
    // whose samples it already holds.
    const bool reuse = m_samplesComputed && m_computedPointsPerSegment == m_pointsPerSegment &&
                       m_computedFirstSegment == m_firstSegment;
    m_computedCoefficients.swap(m_coefficients);
    m_computedTerms.swap(m_terms);
    if (!reuse) {
        m_computedCoefficients.clear();
        m_computedTerms.clear();
    }
    // Stays false until all samples are written, so a computation broken off by an exception is
    // not taken as a base for reuse.
    m_samplesComputed = false;
    ComputeSplineCoefficients();
    ComputeEndVelocities();
    ComputeTerms();
    const int p = m_pointsPerSegment;
    // A segment's samples depend on its terms and coefficients alone: one
    // computed from the same ones is left as it is.
    const bool none = m_coefficients.empty();
    const bool noneBefore = m_computedCoefficients.empty();
    size_t j = 0;
    double before = 0;
    int firstChanged = Count(), lastChanged = -1;
    for (int i = m_firstSegment; i < Count(); ++i, j += static_cast<size_t>(p)) {
        const auto at = static_cast<size_t>(i);
        const SegmentTerms& s = m_terms[at];
        const bool cubic = s.n == kCubic;
        const double start = SegmentStart(i, before);
        before += m_points[at].master;
        // The master samples too: the first of a segment is its start.
        if (at < m_computedTerms.size() && SameTerms(s, m_computedTerms[at]) && SameBits(m_master[j], start) &&
            (!cubic || (none && noneBefore) ||
             (!none && !noneBefore && at < m_computedCoefficients.size() &&
              std::memcmp(m_coefficients[at].data(), m_computedCoefficients[at].data(), sizeof m_coefficients[at]) == 0)))
            continue;
        firstChanged = std::min(firstChanged, i);
        lastChanged = i;
        SamplesOf(i, start, j);
    }
    m_samplesComputed = true;
    Computed(reuse ? m_computation : 0, firstChanged, lastChanged);
    m_computedPointsPerSegment = p;
    m_computedFirstSegment = m_firstSegment;
    m_computedPoints = m_points;
    m_computedKind = m_kind;
    m_computedInitialVelocity = m_initialVelocity;
    m_computedFinalVelocity = m_finalVelocity;
    m_solveKept = m_kind == kSpline;
    PlacePoints(0, Count() - 1);
}

// Gives the master samples without any motion: the motion samples and end velocities are set to 0,
// and the cleared flag makes the next ComputeProfile sample every segment.
void CamTable::ComputeMasterOnly() {
    Allocate();
    std::fill(m_endVelocity.begin(), m_endVelocity.end(), 0.0);
    m_samplesComputed = false;
    m_terms.clear();
    ComputeMasterSamples();
    Computed(0, m_firstSegment, Count() - 1);
    for (auto* a : {&m_velocity, &m_acceleration, &m_jerk, &m_position}) std::fill(a->begin(), a->end(), 0.0);
    m_calcStartVelocity = m_calcEndVelocity = 0;
    if (m_firstSegment == 1 && Count() > 0) m_points[0].endMaster = m_samples > 0 ? m_master[0] : m_points[0].master;
    for (int i = m_firstSegment; i < Count(); ++i) {
        const auto last = static_cast<size_t>((i - m_firstSegment + 1) * m_pointsPerSegment - 1);
        m_points[static_cast<size_t>(i)].endMaster = m_master[last];
        m_points[static_cast<size_t>(i)].endFollower = 0;
    }
}
