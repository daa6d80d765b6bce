// The graph control ("SvcGraph"): it hosts one chart that its page draws
// into itself (titles, data, axes), found through IGraph, and an optional
// context menu.
#pragma once
#include "viewkit/SvcSoftControl.h"
#include "viewkit/editors/IGraph.h"

#include <memory>

class SvcChart;
class TqlOnCmdItem;

class CoSvcGraphCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    static constexpr int kChartId = 1001;

    CoSvcGraphCtrl();
    ~CoSvcGraphCtrl() override;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    IGraph* GetGraphInterface();

    // IGraph.
    HRESULT GetChartHandle(SvcChart** chart);
    HRESULT SetMenu(TqlOnCmdItem* items);

    // IViewkit.
    HRESULT AttachControl(QWidget* parent, int id) override;
    HRESULT AttachControl(QDialog* parent, int id) override;
    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(short) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(LONG) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(double) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(const char*) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT EnableWindow(BOOL) override { return IsAttached() ? S_OK : E_FAIL; }
    HRESULT SetFocus() override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetCheck(BOOL) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT ShowWindow(BOOL) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetReadOnly(BOOL) override { return IsAttached() ? S_OK : E_FAIL; }
    HRESULT Reserved(void*) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT GetWindowText(std::string&) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT HelpHitTest(DWORD* helpId, int x, int y) override;

    SvcChart* Chart() const { return m_chart; }

protected:
    bool HasControlData() const override { return false; }
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;

private:
    class XGraphCls;
    void _Initialize();
    void _CleanUp();

    std::unique_ptr<XGraphCls> m_xGraph;
    TqlOnCmdItem* m_menu = nullptr;
    SvcChart* m_chart = nullptr;
};
