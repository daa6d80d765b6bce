/*
 * Stretches the tree over the container at each resize; SetTree alone moves nothing.
 */
#include "viewkit/editors/SvcPbTreeContainer.h"

void SvcPbTreeContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_tree) m_tree->setGeometry(rect());
}
