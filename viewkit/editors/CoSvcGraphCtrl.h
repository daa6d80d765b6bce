// The graph control ("SvcGraph"): it hosts one chart that its page draws
// into itself (titles, data, axes), found through IGraph, and an optional
// context menu.
#pragma once
#include "viewkit/editors/SvcEditorControl.h"
#include "viewkit/editors/IGraph.h"

#include <memory>

class SvcChart;
class TqlOnCmdItem;

class CoSvcGraphCtrl : public SvcEditorControl {
    Q_OBJECT
public:
    static constexpr int kChartId = 1001;

    CoSvcGraphCtrl();
    ~CoSvcGraphCtrl() override;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    IGraph* GetGraphInterface();

    // IGraph: GetChartHandle and SetMenu (SvcEditorControl).

    // IViewkit.
    HRESULT AttachControl(QWidget* parent, int id) override;
    HRESULT AttachControl(QDialog* parent, int id) override;
    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT GetWindowText(std::string&) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT HelpHitTest(DWORD* helpId, int x, int y) override;

private:
    class XGraphCls;
    void _Initialize();
    void _CleanUp();

    std::unique_ptr<XGraphCls> m_xGraph;
};
