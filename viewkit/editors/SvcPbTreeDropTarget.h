// The drop target of the module tree: drags over the tree are tested by the
// tree, drops handed to it.
#pragma once
#include "viewkit/editors/SvcDropForwarder.h"
#include "viewkit/editors/SvcPbTreeHelper.h"

class SvcPbTreeDropTarget : public SvcDropForwarder {
public:
    explicit SvcPbTreeDropTarget(SvcPbTreeHelper& tree) : m_tree(tree) {}
    BOOL TestDrop(const QMimeData* data, QPoint point) override { return m_tree.OnDragOver(data, point); }
    BOOL Drop(const QMimeData* data, QPoint point) override { return m_tree.OnDrop(data, point); }
    bool Offered(const QMimeData* data) override { return m_tree.Offered(data); }

private:
    SvcPbTreeHelper& m_tree;
};
