// What the two chart calculation objects share: the chart they draw into
// (forgotten when the chart goes), the guard of a redraw, and letting go of
// the chart and their registry items.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

#include <QPointer>

class SvcChart;

class CalcChartBase : public KorBaseCalculationObject {
protected:
    // The chart, with the table's items acquired, inside the redraw guard;
    // null (outside the guard) without chart or registry, or when nested.
    SvcChart* BeginDraw(const CalcPublisherItem* table);
    // Hands the drawing to the chart and leaves the guard.
    void EndDraw(SvcChart* chart);
    // Forgets the chart; lets go of the items and the registry.
    void ReleaseChart();

    QPointer<SvcChart> m_chart;
};
