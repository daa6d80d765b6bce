/*
 * Turns the drag events of the watched widget into calls on the assembly map. Entering and moving
 * only ask TestDrag at the pointer position, while a drop goes to DropDrag; an accepted event
 * becomes a copy. These events are consumed either way, and other events pass on.
 */
#include "viewkit/editors/SvcDnBlockDropTarget.h"

#include "viewkit/editors/CoSvcDnAssemblyCtrl.h"

#include <QDragMoveEvent>
#include <QDropEvent>

bool SvcDnBlockDropTarget::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (m_map.TestDrag(e->mimeData(), e->position().toPoint())) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (m_map.DropDrag(e->mimeData(), e->position().toPoint())) {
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
