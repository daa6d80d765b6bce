/*
 * Answers drag events from the results of the module tree's own methods. OnDragOver decides while
 * a drag enters or moves, and OnDrop does the work and reports whether it took the data. Returning
 * true even after a refusal keeps the watched widget's own drag handling out of it.
 */
#include "viewkit/editors/SvcPbTreeDropTarget.h"

#include "viewkit/editors/SvcPbTreeHelper.h"

#include <QDragMoveEvent>
#include <QDropEvent>

bool SvcPbTreeDropTarget::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (m_tree.OnDragOver(e->mimeData(), e->position().toPoint())) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (m_tree.OnDrop(e->mimeData(), e->position().toPoint())) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        default: return false;
    }
}
