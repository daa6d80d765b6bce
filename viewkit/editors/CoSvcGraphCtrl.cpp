#include "viewkit/editors/CoSvcGraphCtrl.h"

#include "viewkit/editors/SvcChart.h"
#include "viewkit/editors/SvcChartMenu.h"

#include <QContextMenuEvent>
#include <QVBoxLayout>

class CoSvcGraphCtrl::XGraphCls : public IGraph {
public:
    explicit XGraphCls(CoSvcGraphCtrl& owner) : m(owner) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetChartHandle(SvcChart** chart) override { return m.GetChartHandle(chart); }
    HRESULT SetMenu(TqlOnCmdItem* items) override { return m.SetMenu(items); }

private:
    CoSvcGraphCtrl& m;
};

CoSvcGraphCtrl::CoSvcGraphCtrl() : m_xGraph(std::make_unique<XGraphCls>(*this)) {}
CoSvcGraphCtrl::~CoSvcGraphCtrl() { _CleanUp(); }

HRESULT CoSvcGraphCtrl::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_FAIL;
    if (iid == IID_IGraph) {
        *out = static_cast<IGraph*>(m_xGraph.get());
        return S_OK;
    }
    if (iid == IID_IViewkit) return SvcSoftControl::QueryInterface(iid, out);
    *out = nullptr;
    return E_FAIL;
}

IGraph* CoSvcGraphCtrl::GetGraphInterface() { return m_xGraph.get(); }

HRESULT CoSvcGraphCtrl::GetChartHandle(SvcChart** chart) {
    if (!IsAttached() || !chart) return E_FAIL;
    *chart = m_chart;
    return S_OK;
}

HRESULT CoSvcGraphCtrl::SetMenu(TqlOnCmdItem* items) {
    if (!IsAttached()) return E_FAIL;
    m_menu = items;
    return S_OK;
}

HRESULT CoSvcGraphCtrl::AttachControl(QWidget* parent, int id) {
    if (IsAttached()) return E_FAIL;
    const HRESULT hr = SvcSoftControl::AttachControl(parent, id);
    if (SUCCEEDED(hr)) _Initialize();
    return hr;
}

HRESULT CoSvcGraphCtrl::AttachControl(QDialog* parent, int id) {
    if (IsAttached()) return E_FAIL;
    return SvcSoftControl::AttachControl(static_cast<QWidget*>(parent), id);
}

HRESULT CoSvcGraphCtrl::UnattachWindow() {
    if (!IsAttached()) return E_FAIL;
    _CleanUp();
    return SvcSoftControl::UnattachWindow();
}

// No data source is kept (the page draws into the chart itself); the
// publisher is the caller's, held by it, and is not released here.
HRESULT CoSvcGraphCtrl::SetDataSource(IDataPublisher*, UINT) {
    if (!IsAttached()) return E_FAIL;
    return E_NOTIMPL;
}

HRESULT CoSvcGraphCtrl::GetToolTipText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    text = "LED";
    return E_NOTIMPL;
}

HRESULT CoSvcGraphCtrl::HelpHitTest(DWORD* helpId, int, int) {
    if (!IsAttached()) return E_FAIL;
    if (helpId) *helpId = 0;
    return E_NOTIMPL;
}

void CoSvcGraphCtrl::_Initialize() {
    QWidget* host = Widget();
    if (!host) return;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chart = new SvcChart(SvcChart::LineGraph, host, kChartId);
    layout->addWidget(m_chart);
    m_chart->show();
    m_chart->SetSubsets(1);
    m_chart->SetPointsPerSubset(4);
    m_chart->SetAnnotationsShown(false);
    m_chart->Refresh();
}

void CoSvcGraphCtrl::_CleanUp() {
    if (!m_chart) return;
    if (QWidget* host = m_chart->parentWidget()) delete host->layout();
    delete m_chart;
    m_chart = nullptr;
}

bool CoSvcGraphCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && m_menu) {
        SvcShowChartMenu(m_menu, Widget(), static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return SvcSoftControl::OnWidgetEvent(watched, event);
}
