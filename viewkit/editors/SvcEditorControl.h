// What the editor controls (cam editor, timed-index chart, graph control)
// share: the value slots they do not take, QueryInterface for their own
// interface and IViewkit only, the chart they place in their item, and the
// page's context-menu table.
#pragma once
#include "viewkit/SvcSoftControl.h"
#include "viewkit/editors/SvcChart.h"

class TqlOnCmdItem;

class SvcEditorControl : public SvcSoftControl {
    Q_OBJECT
public:
    HRESULT Update() override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(short) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(LONG) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(double) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetValue(const char*) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT EnableWindow(BOOL) override { return IsAttached() ? S_OK : E_FAIL; }
    HRESULT SetReadOnly(BOOL) override { return IsAttached() ? S_OK : E_FAIL; }
    HRESULT Reserved(void*) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT GetToolTipText(std::string&) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }

    // The page's context-menu items (not owned); E_FAIL unattached.
    HRESULT SetMenu(TqlOnCmdItem* items);
    // The chart placed in the item, or null.
    HRESULT GetChartHandle(SvcChart** chart);
    SvcChart* Chart() const { return m_chart; }

protected:
    bool HasControlData() const override { return false; }
    // The control's own interface, then IViewkit; anything else E_FAIL with a null result.
    HRESULT QueryOwn(const GUID& iid, void** out, const GUID& own, void* ownInterface);
    // A chart filling the item widget (shown with it); replaces none.
    SvcChart* PlaceChart(SvcChart::Kind kind, int childId);
    void RemoveChart();
    // A right click shows the menu table when the page gave one.
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;

private:
    TqlOnCmdItem* m_menu = nullptr;
    SvcChart* m_chart = nullptr;
};
