// The index-profile and control-loop chart objects over a small registry,
// drawing into a real chart: the profile's shape for each place a timed
// index can be cut, its redraw handed to the GUI thread, the control-loop
// chart's scrolling window, and its one timer however often it is bound.
#include "projmodel/diag/CalcIndexGraph.h"
#include "projmodel/diag/CalcUserMetricsGraph.h"
#include "tests/corelib/FakeRegistry.h"
#include "tests/viewkit/ViewkitFakes.h"
#include "viewkit/editors/SvcChart.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <thread>

namespace {

using Points = std::vector<std::pair<float, float>>;

Points Subset(const CalcIndexGraph::Profile& p, int s) {
    Points out;
    for (int i = 0; i < p.points; ++i) {
        const size_t k = static_cast<size_t>(s * p.points + i);
        out.emplace_back(p.x[k], p.y[k]);
    }
    return out;
}

Points Subset(const SvcChart& chart, int s) {
    Points out;
    for (const QPointF& p : chart.Data(s)) out.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()));
    return out;
}

// Velocity 100 for 1 s of acceleration, 2 s at speed and 1 s of deceleration.
TEST(IndexProfile, CutWhereTheIndexTimeEnds) {
    struct Case {
        const char* what;
        bool timed;
        double t;
        bool negative;
        std::vector<Points> subsets;
    } cases[] = {
        {"not timed", false, 0.5, false, {{{0, 0}, {1, 100}, {3, 100}, {4, 0}}}},
        {"backwards", false, 0, true, {{{0, 0}, {1, -100}, {3, -100}, {4, 0}}}},
        {"time equal to the profile's", true, 4, false, {{{0, 0}, {1, 100}, {3, 100}, {4, 0}}}},
        {"cut while accelerating",
         true,
         0.5,
         false,
         {{{0, 0}, {0.5f, 50}, {0.5f, 0}, {0, 0}, {0, 0}}, {{0.5f, 0}, {0.5f, 50}, {1, 100}, {3, 100}, {4, 0}}}},
        {"cut at speed", true, 2, false, {{{0, 0}, {1, 100}, {2, 100}, {2, 0}}, {{2, 0}, {2, 100}, {3, 100}, {4, 0}}}},
        {"cut while decelerating, backwards",
         true,
         3.25,
         true,
         {{{0, 0}, {1, -100}, {3, -100}, {3.25f, -75}, {3.25f, 0}}, {{3.25f, 0}, {3.25f, -75}, {4, 0}, {4, 0}, {4, 0}}}},
    };
    for (const Case& c : cases) {
        const CalcIndexGraph::Profile p = CalcIndexGraph::MakeProfile(100, 1, 2, 1, c.timed, c.t, c.negative);
        ASSERT_EQ(p.subsets, static_cast<int>(c.subsets.size())) << c.what;
        for (int s = 0; s < p.subsets; ++s) EXPECT_EQ(Subset(p, s), c.subsets[static_cast<size_t>(s)]) << c.what;
    }
}

class DiagChart : public ::testing::Test {
protected:
    void Set(const Address& a, AttributeIdEnum attribute, const TqlVariant& v) {
        TqlVariant value(v);
        reg.Add(a).Set(nullptr, attribute, value);
    }
    void Set(const Address& a, double v) { Set(a, ATTR_cvxValue, TqlVariant(v)); }
    // Item `item` of index 2.
    static Address Index(RegistryIdType item) { return Addr({0x5007, 0x8002, item}); }

    int argc = 0;
    QApplication app{argc, nullptr};
    FakeRegistry reg;
    SvcChart chart{SvcChart::LineGraph, nullptr, 1001};
};

TEST_F(DiagChart, IndexProfileDrawnAndRedrawnOnTheGuiThread) {
    Set(Index(0x2122), 100.0);  // peak velocity
    Set(Index(0x2124), 1.0);    // acceleration, at-speed, deceleration times
    Set(Index(0x2125), 2.0);
    Set(Index(0x2126), 1.0);
    Set(Index(0x2006), -10.0);  // the index runs backwards
    Set(Index(0x21D9), 1.0);    // timed, 2.000 s: cut at speed
    Set(Index(0x21D8), 2000.0);
    Set(Index(0x21D8), ATTR_LSBDigits, TqlVariant(3L));
    Set(Index(0x21D8), ATTR_UnitString, TqlVariant("s"));
    Set(Index(0x2005), ATTR_UnitString, TqlVariant("rev/s"));
    Set(Addr({0x5002, 0x2018}), 1.0);   // one velocity decimal
    Set(Addr({0x5006, 0x211B}), 2000.0);  // the motor's top speed: 200.0

    CalcIndexGraph graph;
    graph.SetRegistry(&reg);
    graph.SetInstance(2);
    EXPECT_EQ(graph.Invoke(), 0) << "no chart yet";
    EXPECT_EQ(graph.SetGraph(&chart), 1);
    ASSERT_EQ(chart.Subsets(), 2);
    EXPECT_EQ(Subset(chart, 0), (Points{{0, 0}, {1, -100}, {2, -100}, {2, 0}}));
    EXPECT_EQ(Subset(chart, 1), (Points{{2, 0}, {2, -100}, {3, -100}, {4, 0}}));
    EXPECT_EQ(chart.SubsetColor(0), CalcIndexGraph::kExecuted);
    EXPECT_EQ(chart.SubsetColor(1), CalcIndexGraph::kCutOff);
    EXPECT_EQ(chart.YTitle(), "Velocity [rev/s]");
    EXPECT_EQ(chart.XTitle(), "Time [s]");
    EXPECT_DOUBLE_EQ(chart.YRange().first, -210.0);

    // A change from another thread reaches the chart only through the GUI thread.
    std::thread([&] { Set(Index(0x21D9), 0.0); }).join();
    EXPECT_EQ(chart.Subsets(), 2);
    ASSERT_TRUE(vkt::PumpUntil([&] { return chart.Subsets() == 1; }));
    EXPECT_EQ(Subset(chart, 0), (Points{{0, 0}, {1, -100}, {3, -100}, {4, 0}}));

    // Released: later changes draw nothing.
    graph.ReleaseRegistry();
    Set(Index(0x21D9), 1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.Subsets(), 1);
}

TEST_F(DiagChart, ControlLoopChartScrollsAndRunsOneTimer) {
    reg.interfaceRev = 14;
    Set(Addr({0x5006, 0x21E5}), 1200.0);
    Set(Addr({0x5006, 0x21E6}), 300.0);
    Set(Addr({0x5006, 0x21E7}), 700.0);
    CalcUserMetricsGraph metrics;
    metrics.SetRegistry(&reg);
    EXPECT_EQ(metrics.Invoke(), 0) << "no chart yet";
    ASSERT_EQ(metrics.SetGraph(&chart), 1);
    EXPECT_EQ(metrics.GetPointCounter(), 1u);
    EXPECT_EQ(CalcUserMetricsGraph::Current(), &metrics);
    EXPECT_EQ(chart.SubsetLabel(2), "Peak");

    // The timer adds points.
    ASSERT_TRUE(vkt::PumpUntil([&] { return metrics.GetPointCounter() > 1; }));
    ASSERT_EQ(chart.Data(0).size(), 1u);
    EXPECT_EQ(Subset(chart, 1), (Points{{1, 300}}));

    // Bound again, as on every change to online: still one timer, which one
    // release stops.
    metrics.SetGraph(&chart);
    metrics.SetGraph(&chart);
    EXPECT_EQ(metrics.GetPointCounter(), 1u);
    metrics.ReleaseRegistry();
    EXPECT_FALSE(CalcUserMetricsGraph::IsTimerRunning());
    EXPECT_EQ(CalcUserMetricsGraph::Current(), nullptr);

    // A hundred points, then the chart scrolls.
    metrics.SetRegistry(&reg);
    metrics.SetGraph(&chart);
    for (int i = 0; i < 105; ++i) ASSERT_EQ(metrics.Invoke(), 1);
    ASSERT_EQ(chart.Data(0).size(), 100u);
    EXPECT_EQ(chart.Data(0).front(), QPointF(6, 1200));
    EXPECT_EQ(chart.Data(2).back(), QPointF(105, 700));

    // Another chart object takes over: releasing the first leaves its timer alone.
    CalcUserMetricsGraph other;
    other.SetRegistry(&reg);
    SvcChart second(SvcChart::LineGraph, nullptr, 1002);
    other.SetGraph(&second);
    metrics.ReleaseRegistry();
    EXPECT_TRUE(CalcUserMetricsGraph::IsTimerRunning());
    EXPECT_EQ(CalcUserMetricsGraph::Current(), &other);
    other.ReleaseRegistry();
    EXPECT_FALSE(CalcUserMetricsGraph::IsTimerRunning());
}

}  // namespace
