// The timed-index solver and its sampling: segments of the cases that the
// limits allow, the refusals and their texts, the distance limits, and
// curves that are each other's derivatives; no case divides by zero.
#include "viewkit/editors/CamTimedIndexProfile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CamTimedIndexInputs Move(double d, double t, double v0, double v1, double vmax, double a, double dec, int shape = 1) {
    CamTimedIndexInputs in;
    in.distance = d;
    in.time = t;
    in.initialVelocity = v0;
    in.finalVelocity = v1;
    in.velocity = vmax;
    in.acceleration = a;
    in.deceleration = dec;
    in.interpolation = shape;
    return in;
}

struct Expected {
    double duration, distance;
    int shape;
};

struct SolveCase {
    const char* name;
    CamTimedIndexInputs in;
    std::vector<Expected> segments;
};

TEST(CamTimedIndex, SegmentsOfMovesTheLimitsAllow) {
    const SolveCase cases[] = {
        // A distance equal to the straight ramp's at one velocity: two segments, the first T·A2/(A1+A2).
        {"straight at one velocity", Move(4, 2, 2, 2, 10, 4, 4, 2), {{1, 2, 2}, {1, 2, 2}}},
        // A triangle peak below the maximum velocity.
        {"peak", Move(2, 2, 0, 0, 10, 4, 4), {{1, 1, 1}, {1, 1, 1}}},
        // Ramp, cruise at the maximum velocity, ramp.
        {"trapezoid", Move(3, 2, 0, 0, 2, 4, 4), {{0.5, 0.5, 1}, {1, 2, 0}, {0.5, 0.5, 1}}},
        // No rate for the last ramp: up to the final velocity and cruise there.
        {"no last rate", Move(3, 2, 0, 2, 10, 4, 0), {{1, 1, 1}, {1, 2, 0}}},
        // Below the straight ramp: a dip.
        {"dip", Move(3, 2, 2, 2, 10, 4, 4), {{1, 1.5, 1}, {1, 1.5, 1}}},
        // Stop, dwell at zero, start again.
        {"stop and restart", Move(1, 4, 1, 1, 10, 1, 1), {{1, 0.5, 1}, {2, 0, 0}, {1, 0.5, 1}}},
        // No rate for the first ramp: hold the lower velocity, then climb.
        {"hold then climb", Move(3, 2, 1, 3, 10, 0, 4), {{1, 1, 0}, {1, 2, 1}}},
        // Dwell at zero, then climb.
        {"dwell then climb", Move(1, 4, 0, 2, 10, 0, 4), {{3, 0, 0}, {1, 1, 1}}},
        // Nothing to change and no rates: one cruise (this divided zero by zero).
        {"cruise without rates", Move(2, 2, 1, 1, 1, 0, 0), {{2, 2, 0}}},
        {"cruise without last rate", Move(2, 2, 1, 1, 5, 5, 0), {{2, 2, 0}}},
    };
    for (const SolveCase& c : cases) {
        CamTimedIndexSolver s;
        ASSERT_TRUE(s.Solve(c.in)) << c.name << ": " << s.ErrorText();
        ASSERT_EQ(s.SegmentCount(), static_cast<int>(c.segments.size())) << c.name;
        for (int i = 0; i < s.SegmentCount(); ++i) {
            const Expected& e = c.segments[static_cast<size_t>(i)];
            EXPECT_NEAR(s.Segment(i).duration, e.duration, 1e-9) << c.name << " " << i;
            EXPECT_NEAR(s.Segment(i).distance, e.distance, 1e-9) << c.name << " " << i;
            EXPECT_EQ(s.Segment(i).shape, e.shape) << c.name << " " << i;
        }
        // The mirrored move (end velocities and rates swapped) gives the same
        // segments in reverse order; a negative one negated distances.
        const bool mirrors = c.in.initialVelocity != c.in.finalVelocity || c.in.acceleration == c.in.deceleration;
        CamTimedIndexInputs mirrored = c.in;
        std::swap(mirrored.initialVelocity, mirrored.finalVelocity);
        std::swap(mirrored.acceleration, mirrored.deceleration);
        CamTimedIndexSolver m;
        ASSERT_TRUE(m.Solve(mirrored)) << c.name;
        CamTimedIndexInputs negative = c.in;
        negative.distance = -negative.distance;
        CamTimedIndexSolver n;
        ASSERT_TRUE(n.Solve(negative)) << c.name;
        for (int i = 0; i < s.SegmentCount(); ++i) {
            const int r = s.SegmentCount() - 1 - i;
            if (mirrors) {
                EXPECT_NEAR(m.Segment(r).duration, s.Segment(i).duration, 1e-9) << c.name;
                EXPECT_NEAR(m.Segment(r).distance, s.Segment(i).distance, 1e-9) << c.name;
            }
            EXPECT_NEAR(n.Segment(i).duration, s.Segment(i).duration, 1e-9) << c.name;
            EXPECT_NEAR(n.Segment(i).distance, -s.Segment(i).distance, 1e-9) << c.name;
        }
    }
}

TEST(CamTimedIndex, RefusalsSayWhy) {
    struct Case {
        CamTimedIndexInputs in;
        const char* text;
        bool checkPassed;
    };
    const Case cases[] = {
        {Move(1, 0, 0, 0, 1, 1, 1), "Error: Duration is Zero or less", false},
        {Move(1, 1, 0, 0, 0, 1, 1), "Error: Max Velocity is Zero or less", false},
        {Move(1, 1, 0, 0, 1, -1, 1), "Error: Max Acceleration is less than Zero", false},
        {Move(1, 1, 0, 0, 1, 1, -1), "Error: Max Deceleration is less than Zero", false},
        {Move(1, 1, -1, 0, 1, 1, 1), "Error: Initial Velocity is less than zero", false},
        {Move(1, 1, 0, -1, 1, 1, 1), "Error: Final Velocity is less than zero", false},
        {Move(1, 1, 2, 0, 1, 1, 1), "Error: Initial Velocity greater than Max Velocity", false},
        {Move(1, 1, 0, 2, 1, 1, 1), "Error: Final Velocity greater than Max Velocity", false},
        {Move(5, 1, 0, 4, 10, 1, 1), "Error1: Profile Limited, (Exceeds Maximum Accel/Decel)", true},
        {Move(9, 2, 0, 0, 10, 4, 4), "Error2:  Profile Limited (Exceeds Maximum Distance)", true},
        {Move(9, 2, 0, 0, 2, 40, 40),
         "Error3: Profile Limited. \n(The Distance is too large and duration too small for given Max Velocity)", true},
        {Move(3.9, 2, 0, 0, 2, 4, 4), "Error4:  Profile Limited (Exceeds Maximum Distance)", true},
        {Move(0.5, 1, 4, 0, 10, 1, 1), "Error5: Profile Limited (Exceeds Maximum Accel/Decel)", true},
        {Move(0.1, 2, 2, 2, 10, 1, 1), "Error6: Profile Limited (Less than Minimum Distance)", true},
        // No rate for the first ramp and less than the lower velocity covers: now said, not left empty.
        {Move(1, 2, 1, 1, 10, 0, 4), "Error8: Profile Limited (Less than Minimum Distance)", true},
    };
    for (const Case& c : cases) {
        CamTimedIndexSolver s;
        EXPECT_FALSE(s.Solve(c.in)) << c.text;
        EXPECT_EQ(s.ErrorText(), c.text);
        EXPECT_EQ(s.SegmentCount(), 0);
        EXPECT_EQ(s.CheckPassed(), c.checkPassed) << c.text;
    }
}

TEST(CamTimedIndex, DistanceLimits) {
    CamTimedIndexSolver s;
    ASSERT_TRUE(s.Solve(Move(2, 2, 0, 0, 10, 4, 4)));
    double largest = 0, smallest = 0;
    ASSERT_TRUE(s._GetMaxDistance(largest));
    ASSERT_TRUE(s._GetMinDistance(smallest));
    EXPECT_NEAR(largest, 4, 1e-12);  // a triangle at the full rates: peak 4 at 1 s
    EXPECT_NEAR(smallest, 0, 1e-12);
    ASSERT_TRUE(s.Solve(Move(-2, 2, 0, 0, 3, 4, 4)));
    ASSERT_TRUE(s._GetMaxDistance(largest));
    EXPECT_NEAR(largest, -(3 * 0.75 / 2 * 2 + 0.5 * 3), 1e-12);  // negated, capped at the maximum velocity
    // No rates at all: nothing is available, and nothing divides by zero.
    ASSERT_TRUE(s.Solve(Move(2, 2, 1, 1, 1, 0, 0)));
    EXPECT_FALSE(s._GetMaxDistance(largest));
    EXPECT_FALSE(s._GetMinDistance(smallest));
}

bool Finite(const std::vector<double>& a, int n) {
    for (int j = 0; j < n; ++j)
        if (!std::isfinite(a[static_cast<size_t>(j)])) return false;
    return true;
}

TEST(CamTimedIndex, SamplesShareTheJointsAndAreDerivatives) {
    for (int shape : {1, 2, 4}) {
        CamTimedIndexSolver s;
        ASSERT_TRUE(s.Solve(Move(3, 2, 0, 0, 2, 4, 4, shape)));
        CamTimedIndexProfile p(2001);
        p.Compute(s, 0);
        ASSERT_EQ(p.PointCount(), 3 * 2001);
        const auto& t = p.Master();
        EXPECT_EQ(t[2000], t[2001]);
        EXPECT_NEAR(t[3 * 2001 - 1], 2, 1e-9);
        EXPECT_NEAR(p.Position()[3 * 2001 - 1], 3, 1e-6);
        const std::vector<double>* curve[] = {&p.Position(), &p.Velocity(), &p.Acceleration(), &p.Jerk()};
        for (int level = 0; level < 3; ++level) {
            if (shape == 1 && level == 2) continue;  // a square ramp's acceleration steps
            for (int seg = 0; seg < 3; ++seg) {
                for (int k = 100; k < 1900; k += 200) {
                    const size_t j = static_cast<size_t>(seg * 2001 + k);
                    const double numeric = ((*curve[level])[j + 1] - (*curve[level])[j - 1]) / (t[j + 1] - t[j - 1]);
                    EXPECT_NEAR(numeric, (*curve[level + 1])[j], 2e-3 * std::max(1.0, std::abs((*curve[level + 1])[j])))
                        << "shape " << shape << " level " << level << " seg " << seg;
                }
            }
        }
    }
    // A constant-velocity move of any shape is a straight line.
    CamTimedIndexSolver s;
    ASSERT_TRUE(s.Solve(Move(4, 2, 2, 2, 10, 4, 4, 4)));
    CamTimedIndexProfile p;
    p.Compute(s, 2);
    EXPECT_EQ(p.PointsPerSegment(), 137);
    EXPECT_NEAR(p.Master()[1], 1.0 / 136, 1e-15);
    for (int j = 0; j < p.PointCount(); ++j) {
        EXPECT_NEAR(p.Position()[static_cast<size_t>(j)], 2 * p.Master()[static_cast<size_t>(j)], 1e-9);
        EXPECT_NEAR(p.Acceleration()[static_cast<size_t>(j)], 0, 1e-9);
    }
    // A negative move mirrors every curve.
    CamTimedIndexSolver n;
    ASSERT_TRUE(n.Solve(Move(-3, 2, 0, 0, 2, 4, 4, 2)));
    CamTimedIndexProfile q;
    q.Compute(n, -0.0);
    CamTimedIndexSolver m;
    ASSERT_TRUE(m.Solve(Move(3, 2, 0, 0, 2, 4, 4, 2)));
    CamTimedIndexProfile r;
    r.Compute(m, 0);
    for (int j = 0; j < q.PointCount(); ++j) {
        EXPECT_NEAR(q.Position()[static_cast<size_t>(j)], -r.Position()[static_cast<size_t>(j)], 1e-9);
        EXPECT_NEAR(q.Velocity()[static_cast<size_t>(j)], -r.Velocity()[static_cast<size_t>(j)], 1e-9);
    }
}

TEST(CamTimedIndex, TooFewPointsPerSegmentAndInvalidShapes) {
    CamTimedIndexSolver s;
    ASSERT_TRUE(s.Solve(Move(3, 2, 0, 0, 2, 4, 4, 3)));  // 3 is no timed-index shape
    for (int n : {-4, 0, 1}) {
        CamTimedIndexProfile p(n);
        EXPECT_EQ(p.PointsPerSegment(), 2);
        std::vector<std::pair<int, int>> told;
        p.SetInvalidShapeHandler([&](int value, int segment) { told.emplace_back(value, segment); });
        p.Compute(s, 0);
        EXPECT_EQ(told.size(), 2u);  // the two ramps
        for (const auto* a : {&p.Master(), &p.Position(), &p.Velocity(), &p.Acceleration(), &p.Jerk()})
            EXPECT_TRUE(Finite(*a, p.PointCount()));
    }
}

}  // namespace
