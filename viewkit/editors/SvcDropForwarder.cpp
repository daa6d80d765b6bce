#include "viewkit/editors/SvcDropForwarder.h"

#include <QDragMoveEvent>
#include <QDropEvent>

bool SvcDropForwarder::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
    auto* e = static_cast<QDropEvent*>(event);
    const QPoint p = e->position().toPoint();
    // A drop is handed over only where the test takes it: an entry let in
    // where nothing can go may end in a drop on the spot.
    const bool taken = TestDrop(e->mimeData(), p);
    if (taken && (t != QEvent::Drop || Drop(e->mimeData(), p))) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else if (t == QEvent::DragEnter && Offered(e->mimeData())) {
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
    } else {
        e->ignore();
    }
    return true;
}
