// The DeviceNet assembly map: one assembly block drawn as 4 words of 16
// cells, items in colour. The user rearranges the block by dragging inside
// the map, removes an item by dragging it out of the map, and drops
// parameters on it from the page's parameter trees ("tqlDragHandle"). The
// block is the page's (IDnAssembly::SetBlockData); every change is reported
// through the page's INotification, after which the page rebuilds its views.
//
// A dropped handle is taken only from a drag of this process made for this
// document (the registry given to SetRegistry), and only when this
// registry's variables know it.
#pragma once
#include "viewkit/editors/DnAssemblyCtrlHelper.h"
#include "viewkit/editors/IDnAssembly.h"
#include "viewkit/editors/SvcFieldbusMapCtrl.h"

#include <QColor>

#include <memory>

class SvcDnBlockDropTarget;

class CoSvcDnAssemblyCtrl : public SvcFieldbusMapCtrl {
    Q_OBJECT
public:
    CoSvcDnAssemblyCtrl();
    ~CoSvcDnAssemblyCtrl() override;

    static SvcSoftControl* CreateObject() { return new CoSvcDnAssemblyCtrl; }
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    IDnAssembly* GetDnAssemblyInterface();

    // IDnAssembly.
    HRESULT SetRegistry(IRegistry* registry);
    HRESULT SetBlockData(DnAssemblyBlock* block);

    HRESULT UnattachWindow() override;
    HRESULT SetValue(short) override { return NotImplemented(); }
    HRESULT SetValue(LONG) override { return NotImplemented(); }
    HRESULT SetValue(double) override { return NotImplemented(); }
    HRESULT SetValue(const char*) override { return NotImplemented(); }
    HRESULT GetWindowText(std::string&) override { return NotImplemented(); }
    HRESULT SetResourceInstance(HINSTANCE) override { return NotImplemented(); }

    // A drag from outside over the map, and its drop (the drop target's calls).
    BOOL TestDrag(const QMimeData* data, QPoint point);
    // Whether the data names a variable of this control's project.
    bool Offered(const QMimeData* data) const { return HandleOf(data) != 0; }
    BOOL DropDrag(const QMimeData* data, QPoint point);
    // The tip of a cell tool (65536 + 256 * word + cell); empty: none.
    std::string OnToolTipNeedText(UINT toolId) const { return m_helper.ToolTipText(toolId); }

    DnAssemblyCtrlHelper& Helper() { return m_helper; }
    const DnAssemblyCtrlHelper& Helper() const { return m_helper; }

protected:
    HRESULT _Initialize() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;

private:
    class XDnAssemblyCls;
    void _CleanUp();
    void Paint();
    // The handle a drag carries for this document; 0 when none.
    int HandleOf(const QMimeData* data) const;

    std::unique_ptr<XDnAssemblyCls> m_xDnAssembly;
    std::unique_ptr<SvcDnBlockDropTarget> m_dropTarget;
    DnAssemblyCtrlHelper m_helper;
    QColor m_background;  // the button face, read at construction
};
