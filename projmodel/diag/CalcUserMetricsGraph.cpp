/*
 * Feeds a three-curve chart from registry rows at a steady pace. SetGraph prepares the chart,
 * records this object as the current one and starts the timer; each tick looks up that record and
 * calls Invoke, which appends a sample and hands the whole buffer to the chart. ReleaseRegistry
 * undoes this and must run before the object dies, because the record holds a plain pointer to it.
 */
#include "projmodel/diag/CalcUserMetricsGraph.h"

#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"
#include "viewkit/editors/IGraph.h"
#include "viewkit/editors/SvcChart.h"

#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// MotorAxis: the control loop's margin limit, average, peak, and time stamp.
constexpr CalcPublisherItem Row(int index, RegistryIdType item) {
    return {index, 0, 0, 13, 32000, 0x3FF, {0x5006, item, 0, 0, 0}};
}
const CalcPublisherItem kUserMetricsRows[] = {Row(0, 0x21E5), Row(1, 0x21E6), Row(2, 0x21E7), Row(3, 0x21E9),
                                   {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}}};

// COLORREF keeps red in the low byte, so these are red, dark green and blue, for limit, average
// and peak in that order.
constexpr COLORREF kColours[3] = {0x0000FF, 0x008000, 0xFF0000};

// The current chart object and its timer (GUI thread only).
struct Running {
    CalcUserMetricsGraph* current = nullptr;
    std::unique_ptr<QTimer> timer;
};
Running& Record() {
    static Running record;
    return record;
}

}  // namespace

CalcUserMetricsGraph::CalcUserMetricsGraph() { m_strClassName = "CalcUserMetricsGraph"; }

// Clears the record, so that no later tick reaches a destroyed object.
CalcUserMetricsGraph::~CalcUserMetricsGraph() { CalcUserMetricsGraph::ReleaseRegistry(); }

CalcUserMetricsGraph* CalcUserMetricsGraph::Current() { return Record().current; }

bool CalcUserMetricsGraph::IsTimerRunning() { return Record().timer != nullptr; }

int CalcUserMetricsGraph::ConnectControl(IViewkit* control, IRegistry* registry, unsigned short instance) {
    if (!control) return 1;
    void* found = nullptr;
    if (FAILED(control->QueryInterface(IID_IGraph, &found)) || !found) return 0;
    auto* graph = static_cast<IGraph*>(found);
    SvcChart* chart = nullptr;
    graph->GetChartHandle(&chart);
    // QueryInterface handed out a reference, which is given back once the chart pointer has been
    // fetched.
    graph->Release();
    // Registry and instance are set before SetGraph starts the timer, so the first tick already
    // finds them.
    SetRegistry(registry);
    SetInstance(instance);
    SetGraph(chart);
    return 1;
}

int CalcUserMetricsGraph::SetGraph(SvcChart* chart) {
    Running& r = Record();
    r.timer.reset();  // a chart bound again never leaves a second timer behind
    m_chart = chart;
    m_points.clear();
    if (chart) {
        chart->SetSubsets(3);
        chart->SetPointsPerSubset(0);
        chart->SetMainTitle("Control Loop");
        chart->SetSubTitle("");
        chart->SetXTitle("");
        // The margins are microseconds; chart texts are Latin-1, where 0xB5 is the micro sign.
        chart->SetYTitle("\xB5s");
        chart->SetSubsetLabels("Limit\tAverage\tPeak");
        for (int s = 0; s < 3; ++s) {
            chart->SetSubsetColor(s, kColours[s]);
            chart->SetSubsetLineStyle(s, 5);
        }
        chart->SetLegend(true);
        chart->SetYRange(1.0, 1650.0);
        chart->Refresh();
    }
    m_nCounter = 1;
    // An object displaced here is not told; its own ReleaseRegistry later sees that it is not
    // current and leaves the new timer running.
    r.current = this;
    r.timer = std::make_unique<QTimer>();
    // The lambda captures nothing and asks the record at each tick, so it holds no pointer that
    // could go stale.
    QObject::connect(r.timer.get(), &QTimer::timeout, [] {
        if (CalcUserMetricsGraph* current = Record().current; current && current->m_chart) current->Invoke();
    });
    r.timer->start(kPeriodMs);
    return 1;
}

int CalcUserMetricsGraph::Invoke() {
    SvcChart* chart = BeginDraw(kUserMetricsRows);
    if (!chart) return 0;
    double value[3] = {0, 0, 0};
    // A failed or non-finite reading becomes 0 rather than being left out, which keeps the three
    // curves equally long.
    for (unsigned i = 0; i < 3; ++i)
        if (!_Read(i, value[i], ATTR_cvxValue) || !std::isfinite(value[i])) value[i] = 0;
    // x is the running count, not the buffer position: after 101 samples the buffer holds x from 2
    // to 101, which makes the chart scroll.
    const double x = m_nCounter;
    m_points.push_back({QPointF(x, value[0]), QPointF(x, value[1]), QPointF(x, value[2])});
    // The chart scrolls once it holds its hundred points.
    while (m_points.size() > static_cast<size_t>(kPoints)) m_points.pop_front();
    ++m_nCounter;

    chart->SetPointsPerSubset(static_cast<int>(m_points.size()));
    for (size_t i = 0; i < m_points.size(); ++i)
        for (int s = 0; s < 3; ++s) {
            const QPointF& p = m_points[i][static_cast<size_t>(s)];
            chart->SetData(s, static_cast<int>(i), p.x(), p.y());
        }
    // Closes what BeginDraw opened; a return added between the two would skip it.
    EndDraw(chart);
    return 1;
}

void CalcUserMetricsGraph::ReleaseRegistry() {
    Running& r = Record();
    if (r.current == this) {
        r.timer.reset();
        r.current = nullptr;
    }
    m_nCounter = 0;
    m_points.clear();
    ReleaseChart();
}
