// The profile of cam tables: spline tables against SciPy's clamped
// CubicSpline and CubicHermiteSpline, the other segment shapes by their
// defining properties, and no sample that is not finite whatever the table.
#include "viewkit/editors/CamTable.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <string>

namespace {

using Point = std::array<double, 3>;

// Builds a table from literal points without computing it, so a test can still edit it or choose
// which computation to run. A point is master, follower and shape, the shape belonging to the
// segment that ends at that point; it travels as a double in the array and is cast back here. With
// the default of 21 samples a segment has 20 steps, so sample 20 is the end of the first segment
// and sample 10 its middle.
CamTable Table(int kind, const std::vector<Point>& points, double v0 = 0, double v1 = 0, int p = 21) {
    CamTable t;
    t.SetType(kind);
    for (const auto& q : points) t.AppendPoint(q[0], q[1], static_cast<int>(q[2]));
    t.SetInitialVelocity(v0);
    t.SetFinalVelocity(v1);
    t.SetPointsPerSegment(p);
    return t;
}

// Without the variable the script is looked up from the current directory, so the test must then
// be run from the root of the source tree.
std::string SourceDir() {
    const char* dir = std::getenv("CALDX_SOURCE_DIR");
    return dir ? dir : ".";
}

// One table of the comparison: v0 and v1 are the velocities imposed on a cubic run that starts or
// ends the table.
struct SplineCase {
    const char* name;
    std::vector<Point> points;
    double v0, v1;
};

// All tables are computed first and sent to one Python process as a single JSON document; the
// reference curves come back in the same order and are matched by index. The reference is
// evaluated at the master samples the table itself produced, so a difference is one of value and
// not of sampling place.
TEST(CamProfile, SplineTablesMatchSciPy) {
    const std::vector<SplineCase> cases = {
        {"one run of three", {{0, 0, 0}, {2, 4, 5}, {4, 4, 5}, {6, 4, 5}}, 0, 0},
        {"straight point between runs", {{0, 0, 0}, {2, 4, 5}, {4, 6, 0}, {6, 5, 5}, {8, 9, 5}}, 1, -0.5},
        {"single cubic between straights", {{0, 0, 0}, {1, 1, 0}, {3, 5, 5}, {4, 5, 0}}, 0, 0},
        {"uneven knots", {{0, 0, 0}, {0.5, 1, 5}, {1.7, -2, 5}, {2, 0.25, 5}, {3.9, 3, 5}, {5, 3, 5}, {8, 10, 5}}, 2, 0.3},
        {"run at the end", {{1, 2, 0}, {2, 3, 0}, {4, 1, 5}, {5, 7, 5}}, 0, 4},
        {"run at the start", {{-1, 2, 0}, {2, 3, 5}, {4, 1, 5}, {5, 7, 0}}, -3, 0},
    };
    QJsonArray in;
    std::vector<CamTable> tables;
    for (const SplineCase& c : cases) {
        CamTable t = Table(3, c.points, c.v0, c.v1);
        t.ComputeProfile();
        QJsonArray pts, xs, segs;
        for (const auto& q : c.points) pts.append(QJsonArray{q[0], q[1], q[2]});
        for (int j = 0; j < t.SampleCount(); ++j) {
            xs.append(t.MasterSamples()[static_cast<size_t>(j)]);
            // The segment number goes along because a master value alone does not name the
            // segment: the end of one and the start of the next lie at the same master, where
            // acceleration and jerk may jump. With 21 samples, j = 20 gives segment 1 and j = 21
            // gives segment 2, both at the shared point.
            segs.append(1 + j / t.PointsPerSegment());
        }
        in.append(QJsonObject{{"points", pts}, {"v0", c.v0}, {"v1", c.v1}, {"x", xs}, {"segment", segs}});
        // The computed table is kept, so the comparison below reads the very samples whose masters
        // were sent.
        tables.push_back(t);
    }
    QProcess python;
    python.start("/usr/bin/python3", {QString::fromStdString(SourceDir() + "/tests/viewkit/editors/cam_spline_ref.py")});
    ASSERT_TRUE(python.waitForStarted());
    python.write(QJsonDocument(QJsonObject{{"cases", in}}).toJson(QJsonDocument::Compact));
    // Closing the channel gives the script its end of input; a script that reads to the end would
    // otherwise wait until the timeout below.
    python.closeWriteChannel();
    // The limit is 60 seconds. The exit code is meaningful only once the process has finished,
    // hence the assertion before it is read.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Output that does not parse yields an empty array here rather than an error, and the size
    // check on the next line turns that into a failure.
    const QJsonArray out = QJsonDocument::fromJson(python.readAllStandardOutput()).object()["cases"].toArray();
    ASSERT_EQ(out.size(), static_cast<qsizetype>(cases.size()));
    for (size_t c = 0; c < cases.size(); ++c) {
        const CamTable& t = tables[c];
        const QJsonObject ref = out[static_cast<qsizetype>(c)].toObject();
        // Pairs the keys of the reference with the sample vectors; the pointers refer into the
        // tables kept above, which do not change any more.
        const std::pair<const char*, const std::vector<double>*> curves[] = {
            {"pos", &t.PositionSamples()}, {"vel", &t.VelocitySamples()},
            {"acc", &t.AccelerationSamples()}, {"jerk", &t.JerkSamples()}};
        for (const auto& [key, ours] : curves) {
            const QJsonArray r = ref[key].toArray();
            // A missing key gives an empty array, whose elements would read as 0; checking the
            // size first keeps that from passing as a curve of zeros.
            ASSERT_EQ(r.size(), t.SampleCount());
            for (int j = 0; j < t.SampleCount(); ++j) {
                const double want = r[j].toDouble();
                // The tolerance is absolute for small values and relative for large ones: a wanted
                // 0.001 allows 1e-7, a wanted 40 allows 4e-6.
                EXPECT_NEAR((*ours)[static_cast<size_t>(j)], want, 1e-7 * std::max(1.0, std::abs(want)))
                    << cases[c].name << " " << key << " sample " << j;
            }
        }
        // A table that starts (ends) with a cubic run starts (ends) at its initial (final) velocity.
        if (cases[c].points[1][2] == 5) {
            EXPECT_NEAR(t.ComputedStartVelocity(), cases[c].v0, 1e-9) << cases[c].name;
        }
        // The shape of the last point is the shape of the last segment, so this asks whether the
        // table ends in a cubic run.
        if (cases[c].points.back()[2] == 5) {
            EXPECT_NEAR(t.ComputedEndVelocity(), cases[c].v1, 1e-9) << cases[c].name;
        }
    }
}

// Straight lines, each with the slope of its own segment: 1/2, 1/2 and 0/2, which gives the end
// velocities 0.5, 0.5 and 0. The start velocity is therefore 0.5 although the table was given 0.
TEST(CamProfile, MasterFollowerTable) {
    CamTable t = Table(0, {{0, 0, 0}, {2, 1, 0}, {4, 2, 0}, {6, 2, 0}});
    t.ComputeProfile();
    // Four points make three segments of 21 samples each, the inner points being sampled twice,
    // once from either side.
    EXPECT_EQ(t.SampleCount(), 63);
    EXPECT_DOUBLE_EQ(t.SegmentEndVelocities()[1], 0.5);
    EXPECT_DOUBLE_EQ(t.SegmentEndVelocities()[2], 0.5);
    EXPECT_DOUBLE_EQ(t.SegmentEndVelocities()[3], 0);
    EXPECT_DOUBLE_EQ(t.PositionSamples()[20], 1);
    EXPECT_NEAR(t.MasterSamples()[20], 2, 1e-12);
    EXPECT_DOUBLE_EQ(t.ComputedStartVelocity(), 0.5);
    EXPECT_DOUBLE_EQ(t.ComputedEndVelocity(), 0);
    // The end places are results of the computation, held in the point beside the values that were
    // entered.
    EXPECT_NEAR(t.Points()[2].endMaster, 4, 1e-12);
    EXPECT_DOUBLE_EQ(t.Points()[2].endFollower, 2);
}

// Constant acceleration from rest: a rise of 4 over a master length of 2 is a mean velocity of 2,
// so the end velocity is 2 * 2 - 0 = 4 and the acceleration 4 / 2 = 2. Half way, at master 1, the
// position is the starting 1 plus 0.5 * 2 * 1 * 1 = 1.
TEST(CamProfile, SquareSegment) {
    CamTable t = Table(1, {{0, 1, 0}, {2, 5, 1}});
    t.ComputeProfile();
    EXPECT_DOUBLE_EQ(t.SegmentEndVelocities()[1], 4);
    for (int j = 0; j < 21; ++j) EXPECT_DOUBLE_EQ(t.AccelerationSamples()[static_cast<size_t>(j)], 2);
    EXPECT_DOUBLE_EQ(t.PositionSamples()[10], 1 + 1);
}

// Square, S-Curve and JerkFree move the same distance in the same master
// length and reach the same end velocity; Cosine returns to its start velocity.
TEST(CamProfile, RampShapesAgreeAtTheirEnds) {
    // A ramp symmetric about its middle has the mean of its two end velocities as mean velocity,
    // so the end velocity is twice the mean less the start: 2 * 2/3 - 0.25, about 1.083.
    for (int shape : {1, 2, 4}) {
        CamTable t = Table(1, {{0, 0, 0}, {3, 2, double(shape)}}, 0.25);
        t.ComputeProfile();
        EXPECT_DOUBLE_EQ(t.SegmentEndVelocities()[1], 2 * 2.0 / 3 - 0.25) << shape;
        EXPECT_NEAR(t.PositionSamples()[20], 2, 1e-9) << shape;
        EXPECT_NEAR(t.VelocitySamples()[20], 2 * 2.0 / 3 - 0.25, 1e-9) << shape;
    }
    // The same rise and start velocity with the cosine shape: the whole distance is covered, yet
    // the velocity comes back to 0.25.
    CamTable cosine = Table(1, {{0, 0, 0}, {3, 2, 3}}, 0.25);
    cosine.ComputeProfile();
    EXPECT_NEAR(cosine.VelocitySamples()[20], 0.25, 1e-9);
    EXPECT_NEAR(cosine.PositionSamples()[20], 2, 1e-9);
    // The mean velocity 2/4 equals the start velocity 0.5, so the cosine has nothing to add and
    // the segment must become a straight line without acceleration.
    CamTable straight = Table(1, {{0, 0, 0}, {4, 2, 3}}, 0.5);
    straight.ComputeProfile();
    for (int j = 0; j < 21; ++j) {
        EXPECT_NEAR(straight.PositionSamples()[static_cast<size_t>(j)], 0.5 * straight.MasterSamples()[static_cast<size_t>(j)], 1e-9);
        EXPECT_NEAR(straight.AccelerationSamples()[static_cast<size_t>(j)], 0, 1e-9);
    }
}

// Each curve is the derivative of the one before it (central differences
// over a fine sampling), for every shape of the MFI tables, absolute and
// incremental.
TEST(CamProfile, CurvesAreDerivativesOfEachOther) {
    for (int kind : {1, 2}) {
        for (int shape : {0, 1, 2, 3, 4}) {
            // Both lists describe the same motion: lengths 2 and 1.5 with rises 1.5 and -1. The
            // absolute kind gives places and needs a starting point, the incremental kind gives
            // each segment's own length and rise.
            const std::vector<Point> pts = kind == 1 ? std::vector<Point>{{1, 0.5, 0}, {3, 2, double(shape)}, {4.5, 1, double(shape)}}
                                                     : std::vector<Point>{{2, 1.5, double(shape)}, {1.5, -1, double(shape)}};
            // 2001 samples make 2000 steps, so a segment of length 2 is sampled every 0.001, fine
            // enough for the differences below.
            CamTable t = Table(kind, pts, 0.3, 0, 2001);
            t.ComputeProfile();
            const auto& x = t.MasterSamples();
            const std::vector<double>* curve[] = {&t.PositionSamples(), &t.VelocitySamples(), &t.AccelerationSamples(),
                                                  &t.JerkSamples()};
            // Level 0 checks position against velocity, level 1 velocity against acceleration,
            // level 2 acceleration against jerk.
            for (int level = 0; level < 3; ++level) {
                const auto& f = *curve[level];
                const auto& df = *curve[level + 1];
                // The 2001 here and in the index below must stay the samples per segment the table
                // was built with, or the index would land in the wrong segment.
                for (int seg = 0; seg < t.SampleCount() / 2001; ++seg) {
                    // The steps run from 100 to 1750, well inside the segment. At its ends a
                    // neighbouring sample would belong to the next segment, where the higher
                    // curves may jump and a difference says nothing.
                    for (int k = 100; k < 1900; k += 150) {
                        const size_t j = static_cast<size_t>(seg * 2001 + k);
                        const double numeric = (f[j + 1] - f[j - 1]) / (x[j + 1] - x[j - 1]);
                        EXPECT_NEAR(numeric, df[j], 1e-3 * std::max(1.0, std::abs(df[j])))
                            << "kind " << kind << " shape " << shape << " level " << level << " k " << k;
                    }
                }
            }
        }
    }
}

// Looks at the first SampleCount() entries of each curve and at the two computed end velocities,
// which are results of their own and could be undefined while the samples are not.
bool AllFinite(const CamTable& t) {
    for (const auto* a : {&t.MasterSamples(), &t.PositionSamples(), &t.VelocitySamples(), &t.AccelerationSamples(),
                          &t.JerkSamples()})
        for (int j = 0; j < t.SampleCount(); ++j)
            if (!std::isfinite((*a)[static_cast<size_t>(j)])) return false;
    return std::isfinite(t.ComputedStartVelocity()) && std::isfinite(t.ComputedEndVelocity());
}

// A segment without master length is no motion: it stays where it starts,
// and nothing infinite or undefined comes out, whatever its shape.
TEST(CamProfile, ZeroLengthSegmentsAndTooFewSamplesStayFinite) {
    for (int kind : {0, 1, 2, 3}) {
        for (int shape : {0, 1, 2, 3, 4, 5}) {
            // Zero lengths are put where they are awkward: between other segments with a rise from
            // 1 to 3, which would be an infinite slope, and at the end without any rise. The
            // incremental table has them first and last.
            const std::vector<Point> pts = kind == 2 ? std::vector<Point>{{0, 1, double(shape)}, {2, 1, double(shape)}, {0, 0, double(shape)}}
                                                     : std::vector<Point>{{0, 0, 0}, {2, 1, double(shape)}, {2, 3, double(shape)}, {4, 3, double(shape)}, {4, 3, double(shape)}};
            // Sample counts below two leave no step to divide a segment by, so the table must
            // raise them to at least two; 2 itself gives just the two ends.
            for (int p : {-5, 0, 1, 2, 21}) {
                CamTable t = Table(kind, pts, 0.5, 0.1, p);
                EXPECT_GE(t.PointsPerSegment(), 2);
                t.ComputeProfile();
                EXPECT_TRUE(AllFinite(t)) << "kind " << kind << " shape " << shape << " P " << p;
                EXPECT_GT(t.SampleCount(), 0);
            }
        }
    }
    // Only the limit is checked here; nothing is computed with it.
    CamTable big = Table(0, {{0, 0, 0}, {1, 1, 0}}, 0, 0, 1000000);
    EXPECT_EQ(big.PointsPerSegment(), CamTable::kMaxPointsPerSegment);
}

// The full computation comes first so that the curves hold values which the master-only one has to
// clear. The last point lies before its predecessor, at master 1 after 2, and the master samples
// still have to run to it.
TEST(CamProfile, MasterOnlyLeavesTheCurvesAtZero) {
    CamTable t = Table(3, {{0, 0, 0}, {2, 4, 5}, {1, 4, 5}});
    t.ComputeProfile();
    t.ComputeMasterOnly();
    EXPECT_EQ(t.SampleCount(), 42);
    for (int j = 0; j < 42; ++j) EXPECT_EQ(t.PositionSamples()[static_cast<size_t>(j)], 0);
    EXPECT_NEAR(t.MasterSamples()[41], 1, 1e-12);
}

// The computed samples are the values of their segments at their fractions,
// for every kind and every interpolation, mixed in one table.
TEST(CamProfile, EverySampleIsItsSegmentsValueAtItsFraction) {
    // The fourth and fifth points share master 4, so in the kinds that read places one segment has
    // no length; shapes change from point to point so that runs of one cubic occur beside longer
    // ones.
    const std::vector<Point> mixed{{0, 0, 0}, {2, 1, 5}, {3, 3, 1}, {4, 2, 5}, {4, 2, 2}, {6, 5, 3}, {7, 4, 5},
                                   {9, 6, 4}, {10, 6, 0}, {12, 2, 5}, {13, 3, 5}};
    for (int kind : {0, 1, 2, 3}) {
        CamTable t = Table(kind, mixed, 0.5, -0.25, 7);
        t.ComputeProfile();
        const int p = t.PointsPerSegment();
        ASSERT_GT(t.SampleCount(), 0);
        size_t j = 0;
        // Samples lie segment by segment, P to each, so j simply counts on while i and k start
        // over.
        for (int i = t.FirstSegment(); i < t.Count(); ++i) {
            for (int k = 0; k < p; ++k, ++j) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " segment " + std::to_string(i) + " step " + std::to_string(k));
                // The fraction is passed as step k of p - 1: with 7 samples, 0/6 to 6/6. The
                // comparison is exact, since both ways must arrive at the same double and not just
                // a close one.
                EXPECT_EQ(t.VelocitySamples()[j], t.VelocityAt(p - 1, k, i));
                EXPECT_EQ(t.PositionSamples()[j], t.PositionAt(p - 1, k, i));
                EXPECT_EQ(t.AccelerationSamples()[j], t.AccelerationAt(p - 1, k, i));
                EXPECT_EQ(t.JerkSamples()[j], t.JerkAt(p - 1, k, i));
            }
            const size_t last = j - 1;
            // The next segment builds on this place, so it has to be the last sample itself and
            // not a value worked out separately.
            EXPECT_EQ(t.Points()[static_cast<size_t>(i)].endFollower, t.PositionSamples()[last]);
        }
        // The segments together must account for all samples, with none left over that the loops
        // did not visit.
        EXPECT_EQ(static_cast<int>(j), t.SampleCount());
    }
}

// A table computed again after an edit holds what a table computed once
// from the same points holds, to the bit: the segments an edit leaves alone
// keep their samples, every other one is computed anew.
TEST(CamProfile, ComputedAgainAfterAnEditIsAsComputedAfresh) {
    const std::vector<Point> mixed{{0, 0, 0}, {2, 1, 5}, {3, 3, 1}, {4, 2, 5}, {4, 2, 2}, {6, 5, 3}, {7, 4, 5},
                                   {9, 6, 4}, {10, 6, 0}, {12, 2, 5}, {13, 3, 5}};
    std::vector<Point> spline;
    // Points lie 1.5 apart, which the edits below rely on: point 60 stands at 90, point 119 at
    // 178.5, and an insertion at 60.75 falls between points 40 and 41.
    for (int i = 0; i < 120; ++i) spline.push_back({i * 1.5, 40 * std::sin(i / 9.0), i == 0 ? 0 : 5.0});
    // An edit is applied to a table already computed once; points refers to one of the two lists
    // above, which must outlive the edits.
    struct Edit {
        const char* name;
        int kind;
        const std::vector<Point>* points;
        std::function<void(CamTable&)> apply;
        // Whether the edit changes part of the samples only.
        bool local = false;
    };
    // Each edit starts from a newly built table, so the one that puts point 60 at 90 sets it to
    // the place it already has. The unmarked edits may report a partial change or none that builds
    // on the earlier samples; both are accepted.
    const std::vector<Edit> edits = {
        {"a spline point dragged", 3, &spline, [](CamTable& t) { t.SetPoint(60, 90.37, 12.5, 5); }, true},
        {"a spline point dragged back", 3, &spline, [](CamTable& t) { t.SetPoint(60, 90, 40 * std::sin(60 / 9.0), 5); }, true},
        {"the first spline point moved", 3, &spline, [](CamTable& t) { t.SetPoint(0, -0.5, 1, 0); }, true},
        {"the last spline point moved", 3, &spline, [](CamTable& t) { t.SetPoint(119, 180, -3, 5); }, true},
        {"a spline point made straight", 3, &spline, [](CamTable& t) { t.SetInterpolation(30, 0); }},
        {"a spline point inserted", 3, &spline, [](CamTable& t) { t.InsertPointAfter(40, 60.75, 2, 5); }},
        {"a spline point removed", 3, &spline, [](CamTable& t) { t.RemovePoint(41); }},
        {"the end velocity changed", 3, &spline, [](CamTable& t) { t.SetFinalVelocity(2.5); }},
        {"fewer samples per segment", 3, &spline, [](CamTable& t) { t.SetPointsPerSegment(5); }},
        {"a mixed point moved", 3, &mixed, [](CamTable& t) { t.SetPoint(5, 5.5, 4.5, 3); }},
        {"an incremental segment changed", 2, &mixed, [](CamTable& t) { t.SetFollower(3, 7); }},
        {"an absolute point's shape changed", 1, &mixed, [](CamTable& t) { t.SetInterpolation(6, 4); }},
        {"the kind changed", 3, &mixed, [](CamTable& t) { t.SetType(1); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        CamTable edited = Table(e.kind, *e.points, 0.5, -0.25, 9);
        edited.ComputeProfile();
        // A full copy, samples included, since the next computation may write into the edited
        // table's samples.
        const CamTable before = edited;
        e.apply(edited);
        edited.ComputeProfile();
        // What the computation says it changed: every sample and point
        // place outside it is as it was, to the bit.
        const CamTable::Changes changes = edited.LastChanges();
        // The number of a computation identifies its results, so a second one must not carry the
        // number of the first.
        EXPECT_NE(edited.Computation(), before.Computation());
        // For a local edit the computation must say which earlier one it builds on, and its
        // half-open range of changed samples must be smaller than the table.
        if (e.local) {
            ASSERT_EQ(changes.since, before.Computation());
            EXPECT_LT(changes.end - changes.first, edited.SampleCount());
        }
        // A since of 0 claims no relation to earlier samples, so there is nothing to hold it to.
        // Any other value must name the computation in the copy, and the samples are comparable by
        // index only if their number is unchanged.
        if (changes.since != 0) {
            ASSERT_EQ(changes.since, before.Computation());
            ASSERT_EQ(edited.SampleCount(), before.SampleCount());
            for (int j = 0; j < edited.SampleCount(); ++j) {
                if (j >= changes.first && j < changes.end) continue;
                const auto k = static_cast<size_t>(j);
                // The bytes are compared because == would take 0.0 and -0.0 for equal, while the
                // promise is that these samples were left alone.
                for (auto curve : {&CamTable::MasterSamples, &CamTable::PositionSamples, &CamTable::VelocitySamples,
                                   &CamTable::AccelerationSamples, &CamTable::JerkSamples})
                    ASSERT_EQ(std::memcmp(&(edited.*curve)()[k], &(before.*curve)()[k], sizeof(double)), 0)
                        << "sample " << j << " outside the change " << changes.first << " to " << changes.end;
            }
            for (int i = 0; i < edited.Count(); ++i) {
                if (i >= changes.firstPoint && i < changes.endPoint) continue;
                const auto k = static_cast<size_t>(i);
                EXPECT_EQ(edited.Points()[k].endMaster, before.Points()[k].endMaster) << "point " << i;
                EXPECT_EQ(edited.Points()[k].endFollower, before.Points()[k].endFollower) << "point " << i;
            }
        }
        // Built from the entered values only: the computed places in the edited points are not
        // carried over, so the fresh table has to find them itself.
        CamTable fresh;
        fresh.SetType(edited.GetType());
        for (const tagSegment& q : edited.Points()) fresh.AppendPoint(q.master, q.follower, q.interpolation);
        fresh.SetInitialVelocity(edited.InitialVelocity());
        fresh.SetFinalVelocity(edited.FinalVelocity());
        fresh.SetPointsPerSegment(edited.PointsPerSegment());
        fresh.ComputeProfile();
        ASSERT_EQ(edited.SampleCount(), fresh.SampleCount());
        // An assertion leaves only the function it stands in, here the lambda. A curve therefore
        // stops at its first difference, and the curves after it are still compared.
        auto same = [&](const std::vector<double>& a, const std::vector<double>& b, const char* what) {
            for (int j = 0; j < fresh.SampleCount(); ++j)
                ASSERT_EQ(std::memcmp(&a[static_cast<size_t>(j)], &b[static_cast<size_t>(j)], sizeof(double)), 0)
                    << what << " sample " << j << ": " << a[static_cast<size_t>(j)] << " against "
                    << b[static_cast<size_t>(j)];
        };
        same(edited.MasterSamples(), fresh.MasterSamples(), "master");
        same(edited.PositionSamples(), fresh.PositionSamples(), "position");
        same(edited.VelocitySamples(), fresh.VelocitySamples(), "velocity");
        same(edited.AccelerationSamples(), fresh.AccelerationSamples(), "acceleration");
        same(edited.JerkSamples(), fresh.JerkSamples(), "jerk");
        for (int i = 0; i < fresh.Count(); ++i) {
            EXPECT_EQ(edited.Points()[static_cast<size_t>(i)].endMaster, fresh.Points()[static_cast<size_t>(i)].endMaster);
            EXPECT_EQ(edited.Points()[static_cast<size_t>(i)].endFollower, fresh.Points()[static_cast<size_t>(i)].endFollower);
        }
        EXPECT_EQ(edited.ComputedStartVelocity(), fresh.ComputedStartVelocity());
        EXPECT_EQ(edited.ComputedEndVelocity(), fresh.ComputedEndVelocity());
    }
}

// Points moved again and again, one at a time as a drag moves them or
// several at once, each computation building on the one before: every
// sample, coefficient, end velocity and point place is what a table computed
// once from the same points holds, to the bit, and what a computation says
// it left alone is as it was. Long spline runs (whose solve changes fade
// along the run), runs between straight and ramp segments, zero-length
// segments, the first and the last point.
TEST(CamProfile, PointsMovedTimeAfterTimeAreAsComputedAfresh) {
    struct Case {
        const char* name;
        int kind, points;
        // The shape of segment i (i >= 1).
        std::function<int(int)> shape;
        double v0, v1;
    };
    // The shapes cut the runs at irregular distances: in the second table segment 37 is straight
    // and segment 53 a ramp, which leaves a cubic run from 38 to 52 between them.
    const std::vector<Case> cases = {
        {"one long spline run", 3, 400, [](int) { return 5; }, 0, 0},
        {"spline runs between other shapes", 3, 300, [](int i) { return i % 37 == 0 ? 0 : i % 53 == 0 ? 2 : 5; }, 0.5, -1},
        {"every shape", 3, 200, [](int i) { return i % 6; }, 1, 0.25},
        {"absolute ramps", 1, 200, [](int i) { return i % 5; }, 0.5, 0},
        {"master-follower", 0, 150, [](int) { return 0; }, 0, 0},
    };
    // The seed is fixed so that a failure comes back on the next run of the same build. The
    // generator is shared by all cases, so adding or reordering one changes the moves of those
    // after it.
    std::mt19937 random(20261217);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CamTable t;
        t.SetType(c.kind);
        // The i % 3 roughens the sine, so neighbouring segments differ clearly. The first point
        // gets shape 0 because no segment ends at it.
        for (int i = 0; i < c.points; ++i) t.AppendPoint(i * 1.25, 30 * std::sin(i / 13.0) + (i % 3), i == 0 ? 0 : c.shape(i));
        t.SetInitialVelocity(c.v0);
        t.SetFinalVelocity(c.v1);
        t.SetPointsPerSegment(11);
        t.ComputeProfile();
        std::uniform_int_distribution<int> pointOf(0, c.points - 1);
        std::uniform_real_distribution<double> step(-0.6, 0.6);
        int dragged = c.points / 2;
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // The claims of a round are measured against the table as the round before left it, so
            // the copy is taken anew each time.
            const CamTable before = t;
            // Mostly the dragged point a little further; now and then
            // another one, several at once, an end point, a point onto its
            // neighbour (a segment of no length), or every point set anew.
            const int what = round % 10;
            // Clamping to the neighbours keeps the masters in order, which also keeps the lower
            // bound from exceeding the upper one. A move may end exactly on a neighbour and make a
            // segment of no length; the first and last point are practically free on their outer
            // side.
            auto move = [&t](int i, double dm, double df) {
                const double lower = i > 0 ? t.GetMaster(i - 1) : -1e9, upper = i + 1 < t.Count() ? t.GetMaster(i + 1) : 1e9;
                t.SetPoint(i, std::clamp(t.GetMaster(i) + dm, lower, upper), t.GetFollower(i) + df, t.GetInterpolation(i));
            };
            // Picks another point and then falls through to the ordinary move at the end of the
            // chain, so the new point is moved in the same round.
            if (what == 3) dragged = pointOf(random);
            if (what == 5) {
                for (int k = 0; k < 3; ++k) move(pointOf(random), step(random), 10 * step(random));
            } else if (what == 6) {
                move(0, step(random), 5 * step(random));
            } else if (what == 7) {
                move(c.points - 1, step(random), 5 * step(random));
            } else if (what == 8 && dragged > 0) {
                // The segment ending at this point now has no length and stays so until a later
                // move pulls the points apart. With point 0 there is no predecessor, and the round
                // becomes an ordinary move.
                t.SetMaster(dragged, t.GetMaster(dragged - 1));
            } else if (what == 4) {
                // The points set anew, one of them moved (they come without their places).
                const std::vector<tagSegment> points = t.Points();
                // The points were copied first, because this empties the table. All but one come
                // back with the same values, and the computation still has to relate its result to
                // the one before.
                t.RemoveAll();
                for (size_t i = 0; i < points.size(); ++i)
                    t.AppendPoint(points[i].master, points[i].follower + (static_cast<int>(i) == dragged ? 2 : 0),
                                  points[i].interpolation);
            } else if (what == 9) {
                // Left as it is: nothing to compute again.
            } else {
                // Small steps as in a drag: at most 0.06 in master and 12 in follower.
                move(dragged, 0.1 * step(random), 20 * step(random));
            }
            t.ComputeProfile();
            const CamTable::Changes changes = t.LastChanges();
            // Stricter than for the single edits: here each round must build on the previous
            // computation, even with all points set anew or nothing changed.
            ASSERT_EQ(changes.since, before.Computation());
            if (what == 9) {
                // With nothing changed the range must be empty, so the loop below then compares
                // all the samples.
                EXPECT_EQ(changes.end - changes.first, 0);
            }
            for (int j = 0; j < t.SampleCount(); ++j) {
                if (j >= changes.first && j < changes.end) continue;
                const auto k = static_cast<size_t>(j);
                for (auto curve : {&CamTable::MasterSamples, &CamTable::PositionSamples, &CamTable::VelocitySamples,
                                   &CamTable::AccelerationSamples, &CamTable::JerkSamples})
                    ASSERT_EQ(std::memcmp(&(t.*curve)()[k], &(before.*curve)()[k], sizeof(double)), 0)
                        << "sample " << j << " outside the change " << changes.first << " to " << changes.end;
            }
            for (int i = 0; i < t.Count(); ++i) {
                if (i >= changes.firstPoint && i < changes.endPoint) continue;
                const auto k = static_cast<size_t>(i);
                ASSERT_EQ(t.Points()[k].endMaster, before.Points()[k].endMaster) << "point " << i;
                ASSERT_EQ(t.Points()[k].endFollower, before.Points()[k].endFollower) << "point " << i;
            }
            // The reference has no past: whatever the repeated computations might carry along from
            // round to round shows up as a difference from it.
            CamTable fresh;
            fresh.SetType(t.GetType());
            for (const tagSegment& q : t.Points()) fresh.AppendPoint(q.master, q.follower, q.interpolation);
            fresh.SetInitialVelocity(t.InitialVelocity());
            fresh.SetFinalVelocity(t.FinalVelocity());
            fresh.SetPointsPerSegment(t.PointsPerSegment());
            fresh.ComputeProfile();
            // Sizes are compared before bytes, and an empty vector is settled without memcmp, as
            // its data pointer may be null. The parameters are generic so that coefficients and
            // velocities need not share an element type.
            auto same = [](const auto& a, const auto& b) {
                return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
            };
            ASSERT_TRUE(same(t.SplineCoefficients(), fresh.SplineCoefficients()));
            ASSERT_TRUE(same(t.SegmentEndVelocities(), fresh.SegmentEndVelocities()));
            ASSERT_EQ(t.SampleCount(), fresh.SampleCount());
            // Only the samples in use are compared; the length of the vectors themselves is not
            // part of the check.
            const auto n = static_cast<size_t>(t.SampleCount());
            for (auto curve : {&CamTable::MasterSamples, &CamTable::PositionSamples, &CamTable::VelocitySamples,
                               &CamTable::AccelerationSamples, &CamTable::JerkSamples})
                ASSERT_EQ(std::memcmp((t.*curve)().data(), (fresh.*curve)().data(), n * sizeof(double)), 0);
            for (int i = 0; i < t.Count(); ++i) {
                ASSERT_EQ(t.Points()[static_cast<size_t>(i)].endMaster, fresh.Points()[static_cast<size_t>(i)].endMaster);
                ASSERT_EQ(t.Points()[static_cast<size_t>(i)].endFollower, fresh.Points()[static_cast<size_t>(i)].endFollower);
            }
            ASSERT_EQ(t.ComputedStartVelocity(), fresh.ComputedStartVelocity());
            ASSERT_EQ(t.ComputedEndVelocity(), fresh.ComputedEndVelocity());
        }
    }
}

// Each segment's master samples start at the point before it, exactly,
// however many segments come before (no rounding carried from one to the
// next); the incremental kind's start where its lengths add up to.
TEST(CamProfile, EachSegmentStartsWhereItsPointIs) {
    for (int kind : {0, 1, 2, 3}) {
        std::vector<Point> points;
        // 0.1 has no exact binary form, which makes carried rounding visible: ten additions of 0.1
        // give 0.9999999999999999, while 10 * 0.1 gives 1. Over 2000 points a start found by
        // adding up steps would drift from its point.
        for (int i = 0; i < 2000; ++i) points.push_back({kind == 2 ? 0.1 : i * 0.1, std::sin(i / 7.0), 0});
        for (int p : {21, 7}) {
            CamTable t = Table(kind, points, 0, 0, p);
            t.ComputeProfile();
            int wrong = 0;
            double sum = 0;
            for (int i = t.FirstSegment(); i < t.Count(); ++i) {
                // For the incremental kind the expected start is the plain running sum in point
                // order; rounding depends on that order, so the table has to add the same way to
                // match.
                const double start = kind == 2 ? sum : t.GetMaster(i - 1);
                sum += t.GetMaster(i);
                // The first sample of a segment is its position in the table times P: with 7
                // samples the third segment starts at sample 14. Misses are counted, so a failure
                // reports one number instead of up to 2000 messages.
                wrong += t.MasterSamples()[static_cast<size_t>((i - t.FirstSegment()) * p)] != start;
            }
            EXPECT_EQ(wrong, 0) << "kind " << kind << ", " << p << " samples a segment";
        }
    }
}

// Samples zeroed by a master-only computation are computed again in full.
TEST(CamProfile, FullComputationAfterMasterOnly) {
    CamTable t = Table(3, {{0, 0, 0}, {2, 4, 5}, {3, 1, 5}, {5, 2, 5}});
    t.ComputeProfile();
    // A copy, not a reference, as the master-only computation clears the samples it would refer
    // to.
    const std::vector<double> position = t.PositionSamples();
    t.ComputeMasterOnly();
    t.ComputeProfile();
    EXPECT_EQ(t.PositionSamples(), position);
    // The points have not changed since the first computation, so judging by them alone would keep
    // the zeros. A since of 0 shows that no earlier samples were built on.
    EXPECT_EQ(t.LastChanges().since, 0u);
}

}  // namespace
