/*
 * Puts one chart into the attached item widget and answers for the control around it. PlaceChart
 * creates the chart, GetChartHandle hands it out and RemoveChart deletes it, while the table
 * stored by SetMenu decides whether a right click opens a menu. SetMenu and GetChartHandle fail
 * while unattached.
 */
#include "viewkit/editors/SvcEditorControl.h"

#include "viewkit/editors/SvcChartMenu.h"

#include <QContextMenuEvent>
#include <QVBoxLayout>

HRESULT SvcEditorControl::SetMenu(TqlOnCmdItem* items) {
    if (!IsAttached()) return E_FAIL;
    m_menu = items;
    return S_OK;
}

HRESULT SvcEditorControl::GetChartHandle(SvcChart** chart) {
    if (!IsAttached() || !chart) return E_FAIL;
    *chart = m_chart;
    return S_OK;
}

HRESULT SvcEditorControl::QueryOwn(const GUID& iid, void** out, const GUID& own, void* ownInterface) {
    if (!out) return E_FAIL;
    if (iid == own) {
        *out = ownInterface;
        return S_OK;
    }
    if (iid == IID_IViewkit) return SvcSoftControl::QueryInterface(iid, out);
    *out = nullptr;
    return E_FAIL;
}

SvcChart* SvcEditorControl::PlaceChart(SvcChart::Kind kind, int childId) {
    QWidget* host = Widget();
    // A second call returns the existing chart, whatever kind is asked for.
    if (!host || m_chart) return m_chart;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chart = new SvcChart(kind, host, childId);
    layout->addWidget(m_chart);
    m_chart->show();
    return m_chart;
}

void SvcEditorControl::RemoveChart() {
    if (!m_chart) return;
    // The layout goes too, because a widget keeps one layout and a later PlaceChart has to install
    // its own.
    if (QWidget* host = m_chart->parentWidget()) delete host->layout();
    delete m_chart;
    m_chart = nullptr;
}

bool SvcEditorControl::OnWidgetEvent(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && m_menu) {
        SvcShowChartMenu(m_menu, Widget(), static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return SvcSoftControl::OnWidgetEvent(watched, event);
}
