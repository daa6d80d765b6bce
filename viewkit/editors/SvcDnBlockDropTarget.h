// The drop target of the DeviceNet assembly map: drags over the map are
// tested by the map, drops handed to it.
#pragma once
#include "viewkit/editors/CoSvcDnAssemblyCtrl.h"
#include "viewkit/editors/SvcDropForwarder.h"

class SvcDnBlockDropTarget : public SvcDropForwarder {
public:
    explicit SvcDnBlockDropTarget(CoSvcDnAssemblyCtrl& map) : m_map(map) {}
    BOOL TestDrop(const QMimeData* data, QPoint point) override { return m_map.TestDrag(data, point); }
    BOOL Drop(const QMimeData* data, QPoint point) override { return m_map.DropDrag(data, point); }
    bool Offered(const QMimeData* data) override { return m_map.Offered(data); }

private:
    CoSvcDnAssemblyCtrl& m_map;
};
