/*
 * Draws the velocity trapezoid of an index from registry values. SetGraph binds the chart and
 * calls Invoke, which reads the rows, has MakeProfile turn them into points, copies those to the
 * chart and then picks titles and a velocity scale. A change of a subscribed row posts another
 * Invoke. MakeProfile touches neither chart nor registry, so the geometry can be checked on its
 * own.
 */
#include "projmodel/diag/CalcIndexGraph.h"

#include "viewkit/editors/SvcChart.h"

#include <cmath>
#include <cstdio>

namespace {

// Index.IndexInstance items, the units' decimals and the motor's top speed.
constexpr CalcPublisherItem Row(int index, int subscribe, int minRev, RegistryIdType a, RegistryIdType b,
                                RegistryIdType c = 0) {
    return {index, subscribe, 0, minRev, 32000, 0x3FF, {a, b, c, 0, 0}};
}
// Rows 11 and 13 are not subscribed, so a change of theirs alone brings no redraw; row 13 is still
// read for the velocity unit. The row with index -1 ends the table.
const CalcPublisherItem kIndexGraphRows[] = {
    Row(0, 1, 0, 0x5007, 0x80FF, 0x211F),  Row(1, 1, 0, 0x5007, 0x80FF, 0x2120),
    Row(2, 1, 0, 0x5007, 0x80FF, 0x2121),  Row(3, 1, 0, 0x5007, 0x80FF, 0x2124),
    Row(4, 1, 0, 0x5007, 0x80FF, 0x2125),  Row(5, 1, 0, 0x5007, 0x80FF, 0x2126),
    Row(6, 1, 0, 0x5007, 0x80FF, 0x2122),  Row(7, 1, 13, 0x5007, 0x80FF, 0x21D9),
    Row(8, 1, 13, 0x5007, 0x80FF, 0x21D8), Row(9, 1, 0, 0x5001, 0x2018),
    Row(10, 1, 0, 0x5002, 0x2018),         Row(11, 0, 0, 0x5007, 0x80FF, 0x2123),
    Row(12, 1, 0, 0x5007, 0x80FF, 0x2006), Row(13, 0, 0, 0x5007, 0x80FF, 0x2005),
    Row(14, 1, 0, 0x5006, 0x211B),         {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}}};

// These are row indexes into kIndexGraphRows: renumbering a row there means changing its constant
// here.
enum : unsigned {
    kAccelTime = 3,
    kAtVelTime = 4,
    kDecelTime = 5,
    kPeakVel = 6,
    kTimedEnable = 7,
    kIndexTime = 8,
    kVelocityDecimals = 10,
    kDist = 12,
    kVel = 13,
    kMaxMotorSpeed = 14,
};

double Finite(double x) { return std::isfinite(x) ? x : 0.0; }

}  // namespace

// With v=100, ta=1, tv=2, td=1 the corners lie at 1, 3 and 4. A timed t of 4 or more gives the
// whole trapezoid; t=0.5 cuts at velocity 50 and t=3.5 at 100 - 0.5*100/1 = 50. Both subsets must
// hold the same number of points, so the shorter outline repeats its last point.
CalcIndexGraph::Profile CalcIndexGraph::MakeProfile(double v, double ta, double tv, double td, bool timed, double t,
                                                    bool negative) {
    const double t1 = ta, t2 = ta + tv, t3 = ta + tv + td;
    Profile p;
    if (!timed || t >= t3) {
        p.x = {0, float(t1), float(t2), float(t3)};
        p.y = {0, float(v), float(v), 0};
    } else if (t < t1) {
        // Cut while accelerating.
        const double v1 = Finite(t * v / t1);
        p.subsets = 2;
        p.points = 5;
        p.x = {0, float(t), float(t), 0, 0, float(t), float(t), float(t1), float(t2), float(t3)};
        p.y = {0, float(v1), 0, 0, 0, 0, float(v1), float(v), float(v), 0};
    } else if (t < t2) {
        // Cut at constant velocity.
        p.subsets = 2;
        p.x = {0, float(t1), float(t), float(t), float(t), float(t), float(t2), float(t3)};
        p.y = {0, float(v), float(v), 0, 0, float(v), float(v), 0};
    } else {
        // Cut while decelerating.
        const double v3 = Finite(v - (t - t2) * v / td);
        p.subsets = 2;
        p.points = 5;
        p.x = {0, float(t1), float(t2), float(t), float(t), float(t), float(t), float(t3), float(t3), float(t3)};
        p.y = {0, float(v), float(v), float(v3), 0, 0, float(v3), 0, 0, 0};
    }
    if (negative)
        for (float& y : p.y) y = -y;
    return p;
}

CalcIndexGraph::CalcIndexGraph() { m_strClassName = "CalcIndexGraph"; }

CalcIndexGraph::~CalcIndexGraph() { CalcIndexGraph::ReleaseRegistry(); }

// A row whose read leaves the value untouched counts as 0, and so does NaN or infinity, which
// keeps such values out of the chart's points.
double CalcIndexGraph::ReadReal(unsigned row, AttributeIdEnum attribute) {
    double value = 0;
    _Read(row, value, attribute);
    return Finite(value);
}

int CalcIndexGraph::SetGraph(SvcChart* chart) {
    m_chart = chart;
    if (chart) {
        chart->SetMainTitle("");
        chart->SetSubTitle("");
        chart->SetXTitle("Time [s]");
        chart->SetYTitle("Velocity");
        chart->SetLegend(false);
    }
    // The chart must be bound before this call. With a null chart Invoke draws nothing, yet
    // SetGraph still returns 1.
    Invoke();
    return 1;
}

int CalcIndexGraph::Invoke() {
    SvcChart* chart = BeginDraw(kIndexGraphRows);
    if (!chart) return 0;

    const bool timed = ReadReal(kTimedEnable) != 0;
    unsigned short lsb = 0;
    _Read(kIndexTime, lsb, ATTR_LSBDigits);
    // Only the index time is converted here; the peak velocity and the three phase times go into
    // the profile as read.
    const double time = ConvertWithLSBDigits(ReadReal(kIndexTime), lsb);
    const Profile p = MakeProfile(ReadReal(kPeakVel), ReadReal(kAccelTime), ReadReal(kAtVelTime),
                                  ReadReal(kDecelTime), timed, time, ReadReal(kDist) < 0);

    chart->SetSubsets(p.subsets);
    chart->SetPointsPerSubset(p.points);
    // Starting both at 0 keeps the zero line inside the range for forward and backward profiles.
    float low = 0, high = 0;
    for (int s = 0; s < p.subsets; ++s)
        for (int i = 0; i < p.points; ++i) {
            // The subsets lie one after the other in x and y: with 5 points each, point 2 of
            // subset 1 is element 7.
            const size_t k = static_cast<size_t>(s * p.points + i);
            chart->SetData(s, i, p.x[k], p.y[k]);
            low = std::min(low, p.y[k]);
            high = std::max(high, p.y[k]);
        }
    chart->SetSubsetColor(0, kExecuted);
    if (p.subsets > 1) chart->SetSubsetColor(1, kCutOff);

    std::string units;
    chart->SetYTitle(_Read(kVel, units, ATTR_UnitString) ? "Velocity [" + units + "]" : "Velocity");
    chart->SetXTitle(_Read(kIndexTime, units, ATTR_UnitString) ? "Time [" + units + "]" : "Time [s]");

    // The motor's top speed in velocity units, with a little room above.
    unsigned short decimals = 0;
    _Read(kVelocityDecimals, decimals, ATTR_cvxValue);
    const double top = ConvertWithLSBDigits(ReadReal(kMaxMotorSpeed), decimals) * 1.05;
    // The motor's scale is used only if the profile fits. A top speed of 3000 gives 3150: a peak
    // of 2000 is drawn on 0 to 3150, or -3150 to 0 when backwards, while a peak of 4000 or an
    // unread top speed falls back to the profile's own range.
    if (top > 0 && top >= std::max(high, -low)) {
        if (low < 0) chart->SetYRange(-top, 0);
        else chart->SetYRange(0, top);
    } else {
        chart->SetYRangeWithMargin(low, high);
    }
    EndDraw(chart);
    return 1;
}

void CalcIndexGraph::ReleaseRegistry() { ReleaseChart(); }

HRESULT CalcIndexGraph::OnAttributeChange(AttributeIdEnum, ULONG) {
    // Which row changed does not matter, as Invoke reads them all again.
    m_post.Post([this] { Invoke(); });
    return S_OK;
}
