// The item model of a drag tree for a tree view: one column, the nodes'
// texts, and drags of the nodes that carry drag data. A drag offers the
// node's text as plain text (what the program editor inserts) and, for a
// variable, its handle marked with the document it belongs to; never a node
// pointer, which would dangle after a rebuild or in another process.
#pragma once
#include "projmodel/programs/DragDataNode.h"

#include <QAbstractItemModel>

class ZentarVariables;

class DragTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit DragTreeModel(QObject* parent = nullptr);
    ~DragTreeModel() override;

    // Builds a new tree of the table (the old one is deleted); sorts every
    // chain from sortLevel down, none for a negative level. False when the
    // table gives no tree (the model is then empty).
    bool Build(ZentarVariables* dictionary, EnumUserLevel level, EnumUserLevelGroup group, const tagTreeItem* table,
               EnumFilterDragDataNode filter, int sortLevel);
    // The tree of the program pages: the system table at the system level,
    // or at every level when the user switch "EnShowProgramFunctionsDragTree"
    // is on, sorted below its second level; else the program table in table
    // order. With the switch "EnQualTestFiles" on, the tree is dumped to the
    // current folder, without and with help texts.
    bool BuildProgramTree(ZentarVariables* dictionary, EnumUserLevel level, EnumFilterDragDataNode filter,
                          int registryType);
    static bool ProgramTableIsSystem(EnumUserLevel level);
    // Takes over a built tree (its first top-level node); null empties the model.
    void SetTree(DragDataNode* top);
    DragDataNode* Top() const { return m_top; }
    DragDataNode* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(DragDataNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    DragDataNode* ChildAt(DragDataNode* parent, int row) const;
    static int RowOf(DragDataNode* node);

    DragDataNode* m_top = nullptr;
    const void* m_document = nullptr;  // the registry whose handles the tree's drags carry
};
