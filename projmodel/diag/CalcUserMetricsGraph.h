// A scrolling chart of the control loop's time margins (limit, average and
// peak), one point of each every 500 ms from a timer on the GUI thread; the
// chart keeps the last 100 points.
//
// Only one such chart runs at a time: a process-wide record holds the
// current object and the one timer. Binding a chart again, on this object
// or another, first stops the timer that runs, so no second timer is ever
// started and no point is added twice.
#pragma once
#include "projmodel/diag/CalcChartBase.h"

#include <QPointF>

#include <array>
#include <deque>

class IRegistry;
class IViewkit;
class SvcChart;

class CalcUserMetricsGraph : public CalcChartBase {
public:
    static constexpr int kPoints = 100;
    static constexpr int kPeriodMs = 500;

    CalcUserMetricsGraph();
    ~CalcUserMetricsGraph() override;

    // Binds the chart (GUI thread), sets its fixed look, makes this object
    // the current one and (re)starts the one timer; 1.
    int SetGraph(SvcChart* chart);
    // Binds the chart of a chart control (IGraph) with the registry and
    // instance given: 1, 1 without a control, 0 when it has no chart.
    int ConnectControl(IViewkit* control, IRegistry* registry, unsigned short instance);
    // Adds one point to each curve (GUI thread): 1, or 0 without chart or
    // when nested.
    int Invoke() override;
    // Stops the timer when this object is the current one, and lets go of
    // the chart and the registry.
    void ReleaseRegistry() override;
    HRESULT OnAttributeChange(AttributeIdEnum, ULONG) override { return S_OK; }

    unsigned GetPointCounter() const { return m_nCounter; }
    static CalcUserMetricsGraph* Current();
    static bool IsTimerRunning();

private:
    unsigned m_nCounter = 0;
    std::deque<std::array<QPointF, 3>> m_points;
};
