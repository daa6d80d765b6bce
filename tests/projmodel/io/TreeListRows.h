// The tree lists of a page as a test reaches them: the list of a control id
// in a window, and the row that shows a node.
#pragma once
#include "platform/gui/dialogbuilder.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/SvcTreeListCtrl.h"

#include <QModelIndex>
#include <QWidget>

#include <functional>

namespace iotest {

inline SvcTreeListCtrl* TreeListIn(QWidget* window, int id) {
    QWidget* slot = plat::FindControl(window, id);
    if (auto* list = qobject_cast<SvcTreeListCtrl*>(slot)) return list;
    return slot ? slot->findChild<SvcTreeListCtrl*>() : nullptr;
}

// The row of a node in a list, found through the nodes the list shows.
inline QModelIndex RowOf(SvcTreeListCtrl* list, TqlNode<>* node) {
    auto& model = list->Model();
    std::function<QModelIndex(const QModelIndex&)> walk = [&](const QModelIndex& parent) -> QModelIndex {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            QModelIndex i = model.index(r, 0, parent);
            if (SvcTreeItem* item = model.ItemOf(i); item && CoSvcTreeCtrl::FindNode(item->NodeValue()) == node) return i;
            if (QModelIndex found = walk(i); found.isValid()) return found;
        }
        return {};
    };
    return walk({});
}

}  // namespace iotest
