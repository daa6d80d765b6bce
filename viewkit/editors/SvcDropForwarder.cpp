#include "viewkit/editors/SvcDropForwarder.h"

#include <QDragMoveEvent>
#include <QDropEvent>

bool SvcDropForwarder::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
    auto* e = static_cast<QDropEvent*>(event);
    const QPoint p = e->position().toPoint();
    if (t == QEvent::Drop ? Drop(e->mimeData(), p) : TestDrop(e->mimeData(), p)) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
    return true;
}
