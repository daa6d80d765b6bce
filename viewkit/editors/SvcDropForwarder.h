// An event filter that hands the drags over a widget to a drop target:
// entering and moving drags are tested (copy when the test accepts, nothing
// otherwise), drops are handed over; leaving takes the default. A drag the
// target takes somewhere is let in wherever it enters (Qt tells a widget
// that refused a drag's entry nothing of its moves).
#pragma once
#include "platform/wintypes.h"

#include <QObject>
#include <QPoint>

class QMimeData;

class SvcDropForwarder : public QObject {
    Q_OBJECT
public:
    // Whether data dragged to a point would be taken, and the drop itself.
    virtual BOOL TestDrop(const QMimeData* data, QPoint point) = 0;
    // Whether the target takes data of this kind at some point of the widget.
    virtual bool Offered(const QMimeData* data) = 0;
    virtual BOOL Drop(const QMimeData* data, QPoint point) = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
