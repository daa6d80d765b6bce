/*
 * Feeds a linked tree of DragDataNode objects to a Qt item view. Build creates the nodes from a
 * description table and passes them to SetTree, which swaps them in under a model reset; from then
 * on the model owns them. Indexes carry bare node pointers and rows are found by walking the
 * sibling links on demand, so no index may be used after a reset. When a drag starts, mimeData
 * turns the node into text and, where it applies, a variable handle.
 */
#include "projmodel/programs/DragTreeModel.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/ZentarVariables.h"
#include "viewkit/SvcDragFormats.h"

#include "platform/gui/qtext.h"

#include <QMimeData>

DragTreeModel::DragTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

DragTreeModel::~DragTreeModel() {
    if (m_top) m_top->DeleteMeAndMySiblings();
}

bool DragTreeModel::Build(ZentarVariables* dictionary, EnumUserLevel level, EnumUserLevelGroup group,
                          const tagTreeItem* table, EnumFilterDragDataNode filter, int sortLevel) {
    auto* root = new DragDataNode(nullptr, level, group, filter);
    DragDataNode* top = root->CreateRoot(dictionary, level, group, table, filter);
    if (!top) delete root;
    else if (sortLevel >= 0) DragDataNode::SortMeAndSiblings(sortLevel, top);
    // Reached even when no tree came out, so SetTree(nullptr) clears the old one. The registry
    // follows the dictionary of the latest build, null without one, so a drag is not marked with
    // the previous tree's document.
    CUApp* app = dictionary ? dictionary->GetApp() : nullptr;
    m_document = app ? app->GetIRegistry() : nullptr;
    SetTree(top);
    return top != nullptr;
}

bool DragTreeModel::ProgramTableIsSystem(EnumUserLevel level) {
    int functions = 0;
    // Only the exact value 1 turns the switch on; at the system level the value has no effect.
    TqlWinRegistry().QuickRead("UserLevel", "EnShowProgramFunctionsDragTree", functions);
    return level == USER_LEVEL_SYSTEM || functions == 1;
}

bool DragTreeModel::BuildProgramTree(ZentarVariables* dictionary, EnumUserLevel level, EnumFilterDragDataNode filter,
                                     int registryType) {
    const bool system = ProgramTableIsSystem(level);
    const bool built = Build(dictionary, level, EnumUserLevelGroup{}, system ? ProgramTreeItemsSystem : ProgramTreeItems,
                             filter, system ? 2 : -1);
    int dump = 0;
    TqlWinRegistry().QuickRead("UserLevel", "EnQualTestFiles", dump);
    if (built && dump) {
        for (BOOL help : {FALSE, TRUE}) {
            const std::string file = DragDataNode::DumpFileName(registryType, level, help, "Prog");
            DragDataNode::DumpInitialize(file, level);
            DragDataNode::DumpMeAndSiblings(file, m_top, help);
        }
    }
    return built;
}

// The reset opens before the old nodes are deleted, so views drop their indexes instead of
// following pointers to freed nodes. top must not belong to the tree already held, which is
// deleted first. FindHead is needed because rows count from m_top: nodes ahead of top would not be
// shown.
void DragTreeModel::SetTree(DragDataNode* top) {
    beginResetModel();
    if (m_top) m_top->DeleteMeAndMySiblings();
    m_top = top ? static_cast<DragDataNode*>(top->FindHead()) : nullptr;
    endResetModel();
}

DragDataNode* DragTreeModel::NodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<DragDataNode*>(index.internalPointer()) : nullptr;
}

// Counts the siblings ahead of the node, so the third in a chain is row 2.
int DragTreeModel::RowOf(DragDataNode* node) {
    int row = 0;
    for (TqlNode<>* n = node->GetPrev(); n; n = n->GetPrev()) ++row;
    return row;
}

QModelIndex DragTreeModel::IndexOf(DragDataNode* node) const {
    return node ? createIndex(RowOf(node), 0, node) : QModelIndex();
}

// A null parent selects the top-level chain. With two nodes, row 1 gives the second, row 2 runs
// off the end, and row 5 stops with 3 steps left; the last two return null, as does a negative
// row.
DragDataNode* DragTreeModel::ChildAt(DragDataNode* parent, int row) const {
    DragDataNode* n = parent ? parent->FirstChild() : m_top;
    for (; n && row > 0; --row) n = n->Next();
    return row == 0 ? n : nullptr;
}

QModelIndex DragTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    DragDataNode* node = ChildAt(NodeAt(parent), row);
    return node ? createIndex(row, 0, node) : QModelIndex();
}

// A node whose Parent is null gives an invalid index, Qt's sign for a top-level item.
QModelIndex DragTreeModel::parent(const QModelIndex& child) const {
    DragDataNode* node = NodeAt(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int DragTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0) return 0;
    int rows = 0;
    for (DragDataNode* n = ChildAt(NodeAt(parent), 0); n; n = n->Next()) ++rows;
    return rows;
}

int DragTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant DragTreeModel::data(const QModelIndex& index, int role) const {
    DragDataNode* node = NodeAt(index);
    if (!node || !node->GetSize()) return {};
    if (role == Qt::DisplayRole) return plat::ToQString(node->GetText());
    return {};
}

Qt::ItemFlags DragTreeModel::flags(const QModelIndex& index) const {
    DragDataNode* node = NodeAt(index);
    if (!node) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (node->GetDragType() != DRAG_NONE) f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList DragTreeModel::mimeTypes() const { return {kSvcFormatText, kSvcFormatHandle}; }

// Uses the first index alone. On null, Qt's views start no drag; otherwise the caller owns the
// result.
QMimeData* DragTreeModel::mimeData(const QModelIndexList& indexes) const {
    DragDataNode* node = indexes.isEmpty() ? nullptr : NodeAt(indexes.front());
    std::string text;
    if (!node || !node->GetDragData(text)) return nullptr;
    auto* data = new QMimeData;
    data->setText(plat::ToQString(text));
    int handle = 0;
    // If the handle cannot be read, the drag still goes out as plain text.
    if (node->GetDragType() == DRAG_HANDLE && node->GetDragData(handle)) {
        SvcSetDragValue(*data, kSvcFormatHandle, static_cast<uint32_t>(handle));
        SvcMarkDragDocument(*data, m_document);
    }
    return data;
}
