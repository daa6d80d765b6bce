// One cam table: the points of a cam instance in one of five kinds, their
// spans, and the profile computed from them (velocity, acceleration and jerk
// are derivatives with respect to the master position).
//
// The table never holds anything of the registry: the editor loads it from
// the cam's blob (CamTableArray) and writes it back through the registry.
#pragma once
#include "viewkit/editors/RampShape.h"

#include <array>
#include <string>
#include <vector>

// One point, the end of the segment that ends at it.
struct tagSegment {
    double master = 0;        // absolute master, or the segment's master distance (kind 2)
    double follower = 0;      // absolute follower, or the segment's follower distance (kind 2)
    int interpolation = 0;    // motion of the segment that ends here
    double endMaster = 0;     // where the profile computation placed the point
    double endFollower = 0;
};

class CamTable {
public:
    enum Kind { kMF = 0, kMFIAbs = 1, kMFIInc = 2, kSpline = 3, kTimedIndex = 4 };
    enum Interpolation { kLinear = 0, kSquare = 1, kSCurve = 2, kCosine = 3, kJerkFree = 4, kCubic = 5 };
    // Samples per segment: the INI default and the range kept (below 2 no
    // segment has a length to sample; the upper bound keeps the arrays sane).
    static constexpr int kDefaultPointsPerSegment = 21;
    static constexpr int kMinPointsPerSegment = 2;
    static constexpr int kMaxPointsPerSegment = 1000;
    // The constant of the device's profile maths (not the full-precision value).

    // "MF", "MFI-Abs", "MFI-Inc", "Cubic-Spline", "TIndex" and the long names.
    static const char* ShortName(int kind);
    static const char* LongName(int kind);

    CamTable();
    virtual ~CamTable();
    CamTable(const CamTable&) = default;
    CamTable& operator=(const CamTable&) = default;

    void SetType(int kind);
    int GetType() const { return m_kind; }
    int FirstSegment() const { return m_firstSegment; }
    int Count() const { return static_cast<int>(m_points.size()); }
    const std::vector<tagSegment>& Points() const { return m_points; }

    // Values of a point; 0 past the end. A negative index throws std::invalid_argument.
    double GetMaster(int i) const;
    double GetFollower(int i) const;
    int GetInterpolation(int i) const;
    // Ignored past the end.
    void SetMaster(int i, double value);
    void SetFollower(int i, double value);
    void SetInterpolation(int i, int number);
    void AppendPoint(double master, double follower, int interpolation);
    // Index must exist (std::invalid_argument otherwise).
    void SetPoint(int i, double master, double follower, int interpolation);
    void InsertPointAfter(int i, double master, double follower, int interpolation);
    void RemovePoint(int i);
    void RemoveAll() { m_points.clear(); }

    double MasterSpan(int first, int last) const;
    double FollowerSpan(int first, int last) const;
    double FirstMaster() const;
    double TotalMasterSpan() const { return MasterSpan(0, Count() - 1); }

    double InitialVelocity() const { return m_initialVelocity; }
    double FinalVelocity() const { return m_finalVelocity; }
    void SetInitialVelocity(double v) { m_initialVelocity = v; }
    void SetFinalVelocity(double v) { m_finalVelocity = v; }
    double ComputedStartVelocity() const { return m_calcStartVelocity; }
    double ComputedEndVelocity() const { return m_calcEndVelocity; }

    int PointsPerSegment() const { return m_pointsPerSegment; }
    // Clamped to kMinPointsPerSegment .. kMaxPointsPerSegment.
    void SetPointsPerSegment(int p);

    // The full computation: arrays, spline coefficients, master samples, end
    // velocities, velocity, position (with the points' end places),
    // acceleration and jerk. A segment of zero master length is no motion:
    // its samples stay where it starts. Every sample is finite.
    void ComputeProfile();
    // Master samples only; the other samples are 0.
    void ComputeMasterOnly();

    // What the last computation changed, against the computation whose
    // samples it found in the table (`Since`; 0: none, everything changed):
    // the samples from `first` up to `end` and the points (their end places)
    // from `firstPoint` up to `endPoint`. Each computation has a number of
    // its own, kept by a copy of the table with its samples.
    struct Changes {
        unsigned long long since = 0;
        int first = 0, end = 0, firstPoint = 0, endPoint = 0;
    };
    unsigned long long Computation() const { return m_computation; }
    const Changes& LastChanges() const { return m_changes; }

    // Samples of the last computation: SampleCount() values each.
    int SampleCount() const { return m_samples; }
    const std::vector<double>& MasterSamples() const { return m_master; }
    const std::vector<double>& PositionSamples() const { return m_position; }
    const std::vector<double>& VelocitySamples() const { return m_velocity; }
    const std::vector<double>& AccelerationSamples() const { return m_acceleration; }
    const std::vector<double>& JerkSamples() const { return m_jerk; }
    // The end velocity of each segment (index = point).
    const std::vector<double>& SegmentEndVelocities() const { return m_endVelocity; }
    // (c3, c2, c1) per point; empty unless the kind is 3.
    const std::vector<std::array<double, 3>>& SplineCoefficients() const { return m_coefficients; }

    // The value of segment i at fraction k/steps, after a computation.
    double VelocityAt(int steps, int k, int i) const;
    double PositionAt(int steps, int k, int i) const;
    double AccelerationAt(int steps, int k, int i) const;
    double JerkAt(int steps, int k, int i) const;

private:
    using SegmentTerms = ramp::Segment;
    void CheckIndex(int i) const;
    void Allocate();
    void ComputeSplineCoefficients();
    void SolveRun(int s, int e, double a, double b);
    // Solves run s..e again where rows firstRow to lastRow changed, from the
    // rows and unknowns the last solve kept; false when it must be solved whole.
    bool ResolveRun(int s, int e, double a, double b, int firstRow, int lastRow);
    // Sets a spline coefficient, noting the segments whose coefficients changed.
    void PutCoefficient(int i, const std::array<double, 3>& c);
    // A computation from the last one, where only followers and masters of
    // points changed: only what they reach is computed again, each value as
    // the full computation gives it. False when the table must be computed whole.
    bool ComputeEdited();
    // The samples of segment i, from sample j on.
    void SamplesOf(int i, double start, size_t j);
    void PlacePoints(int first, int last);
    void ComputeMasterSamples();
    // Where segment i starts on the master: the point before it, or for
    // the incremental kind the sum of the lengths before it (`before`).
    double SegmentStart(int i, double before) const {
        return m_kind == kMFIInc || i < 1 ? before : m_points[static_cast<size_t>(i - 1)].master;
    }
    // The master samples of segment i from sample j on.
    void MasterSamplesOf(int i, double start, size_t j);
    // A fresh computation number, and what it changed (segments first to
    // last; none when last < first).
    void Computed(unsigned long long since, int first, int last);
    void ComputeEndVelocities();
    // Segment i's end velocity, from the one before it.
    double EndVelocityOf(int i) const;
    // Segment i's terms; ys is where it starts for the incremental kind.
    SegmentTerms TermsAt(int i, double ys) const;
    SegmentTerms Terms(int i) const;
    // The terms of the last computation (its follower starts summed once).
    SegmentTerms TermsOf(int i) const;
    void ComputeTerms();
    static int ValidShape(int n);

    std::vector<tagSegment> m_points;
    int m_kind = kMF;
    int m_firstSegment = 1;
    double m_initialVelocity = 0;
    double m_finalVelocity = 0;
    double m_calcStartVelocity = 0;
    double m_calcEndVelocity = 0;
    int m_pointsPerSegment = kDefaultPointsPerSegment;
    int m_samples = 0;
    std::vector<double> m_master, m_endVelocity, m_velocity, m_acceleration, m_jerk, m_position;
    std::vector<std::array<double, 3>> m_coefficients;
    std::vector<SegmentTerms> m_terms;
    // What the samples of the last full computation were computed from: a
    // segment whose terms and coefficients are the same to the bit keeps its
    // samples (a dragged point changes few segments of thousands).
    bool m_samplesComputed = false;
    int m_computedPointsPerSegment = 0;
    int m_computedFirstSegment = 0;
    std::vector<std::array<double, 3>> m_computedCoefficients;
    std::vector<SegmentTerms> m_computedTerms;
    unsigned long long m_computation = 0;
    Changes m_changes;
    // The points, kind and velocities the last computation was computed
    // from, and what its spline solve left: each unknown's eliminated row
    // (diagonal and right side) and value, indexed as its point, and by a
    // run's first segment whether it was solved by elimination. An edit that
    // moves points computes again only the rows and segments it reaches.
    std::vector<tagSegment> m_computedPoints;
    int m_computedKind = -1;
    double m_computedInitialVelocity = 0, m_computedFinalVelocity = 0;
    bool m_solveKept = false;
    std::vector<double> m_solveDiag, m_solveRhs, m_solveQ;
    std::vector<char> m_solveOk;
    int m_coefficientsFrom = 0, m_coefficientsTo = -1;
};
