/*
 * Brackets one redraw: BeginDraw enters the guard and acquires the items if none are held, and
 * EndDraw refreshes the chart and leaves the guard, so every non-null BeginDraw needs its EndDraw.
 */
#include "projmodel/diag/CalcChartBase.h"

#include "viewkit/editors/SvcChart.h"

SvcChart* CalcChartBase::BeginDraw(const CalcPublisherItem* table) {
    if (_EnterInvoke()) return nullptr;
    SvcChart* chart = m_chart.data();
    if (!chart || !m_pIRegistry) {
        _ExitInvoke();
        return nullptr;
    }
    if (!m_nAquired) _AquirePublishers(table);
    return chart;
}

void CalcChartBase::EndDraw(SvcChart* chart) {
    chart->Refresh();
    _ExitInvoke();
}

void CalcChartBase::ReleaseChart() {
    m_chart = nullptr;
    if (m_nAquired && m_pIRegistry) {
        _ReleasePublishers();
        _DeleteAllSubscribers();
        m_pIRegistry = nullptr;
    }
}
