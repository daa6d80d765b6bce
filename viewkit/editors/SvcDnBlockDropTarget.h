// The drop target of the DeviceNet assembly map: drags entering and moving
// over the map are tested by the map (copy when it accepts, else nothing),
// drops are handed to it.
#pragma once
#include <QObject>

class CoSvcDnAssemblyCtrl;

class SvcDnBlockDropTarget : public QObject {
    Q_OBJECT
public:
    explicit SvcDnBlockDropTarget(CoSvcDnAssemblyCtrl& map) : m_map(map) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CoSvcDnAssemblyCtrl& m_map;
};
