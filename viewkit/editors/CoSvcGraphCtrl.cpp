/*
 * Hosts a single line chart that the page fills through IGraph. Attaching to a QWidget places the
 * chart and gives it a small start layout, while unattaching or destroying the control removes it.
 * Calls on the interface object go straight back to the control, so chart handle and menu have one
 * implementation.
 */
#include "viewkit/editors/CoSvcGraphCtrl.h"

#include "viewkit/editors/SvcChart.h"

#include <QDialog>

// Owned by the control through m_xGraph. AddRef and Release count nothing, so holding this
// interface does not keep the control alive.
class CoSvcGraphCtrl::XGraphCls final : public IGraph {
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
    return QueryOwn(iid, out, IID_IGraph, static_cast<IGraph*>(m_xGraph.get()));
}

IGraph* CoSvcGraphCtrl::GetGraphInterface() { return m_xGraph.get(); }

HRESULT CoSvcGraphCtrl::AttachControl(QWidget* parent, int id) {
    if (IsAttached()) return E_FAIL;
    const HRESULT hr = SvcSoftControl::AttachControl(parent, id);
    // Only a successful base attach gets a chart, and the check above keeps a repeated attach from
    // placing a second one.
    if (SUCCEEDED(hr)) _Initialize();
    return hr;
}

HRESULT CoSvcGraphCtrl::AttachControl(QDialog* parent, int id) {
    if (IsAttached()) return E_FAIL;
    return SvcSoftControl::AttachControl(static_cast<QWidget*>(parent), id);
}

HRESULT CoSvcGraphCtrl::UnattachWindow() {
    if (!IsAttached()) return E_FAIL;
    // The chart goes while the control is still attached; the destructor covers a control that was
    // never unattached.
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
    SvcChart* chart = PlaceChart(SvcChart::LineGraph, kChartId);
    if (!chart) return;
    chart->SetSubsets(1);
    chart->SetPointsPerSubset(4);
    chart->SetAnnotationsShown(false);
    chart->Refresh();
}

void CoSvcGraphCtrl::_CleanUp() { RemoveChart(); }
