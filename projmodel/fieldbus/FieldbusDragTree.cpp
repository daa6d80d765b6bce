/*
 * Builds the variables tree a page drags from and keeps it in step with the user level stored in
 * the Windows registry. Taking a control swaps the held list, sets it up for dragging and forgets
 * the built level, so the load that follows makes a new tree. Later loads reuse the tree while the
 * level stays the same, but still refill the list from it.
 */
#include "projmodel/fieldbus/FieldbusDragTree.h"

#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeModel.h"
#include "projmodel/programs/DragTreeTables.h"
#include "viewkit/ITreeList.h"

namespace fieldbus {

void LoadVariablesTree(CUApp* uapp, ITreeList* list, const char* levelName, std::unique_ptr<DragTreeModel>& tree,
                       int& builtLevel, const tagTreeItem* table) {
    // Derived: the program group's levels; the description data give no
    // fieldbus user levels, so the fieldbus group would show no variable.
    constexpr auto kGroup = static_cast<EnumUserLevelGroup>(0);
    const int level = static_cast<int>(TqlWinRegistry().GetUserLevel(levelName));
    auto* kor = dynamic_cast<CUAppKor3*>(uapp);
    if (!kor || !list) return;
    // A failed build leaves the tree null, so the next load tries again even at an unchanged
    // level.
    if (!tree || level != builtLevel) {
        list->RemoveAllData();
        tree = std::make_unique<DragTreeModel>();
        if (!tree->Build(&kor->GetVariables(), static_cast<EnumUserLevel>(level), kGroup, table ? table : FieldbusVariables,
                         static_cast<EnumFilterDragDataNode>(0), -1)) {
            tree.reset();
            return;
        }
        // Stored only after a successful build, so the level always describes the tree that is
        // held.
        builtLevel = level;
    }
    if (tree->Top()) {
        list->SetProgressBar(kor->GetProgressBar());
        list->RemoveAllData();
        list->LoadTree(*tree->Top());
    }
}

ITreeList* TakeDragList(IViewkit* control, HINSTANCE module, CUApp* uapp, ITreeList*& held) {
    // The old list is released first and its pointer overwritten at once, so a failed query leaves
    // null rather than a dangling pointer.
    if (held) held->Release();
    held = QueryControl<ITreeList>(control, IID_ITreeList);
    if (!held) return nullptr;
    control->SetResourceInstance(module);
    if (uapp) held->SetImageList(&uapp->GetProgramImageList());
    held->SetDragType(2);
    // A variable's handle names it only in this project: the drag carries
    // the project's mark, without which the map controls refuse the drop.
    if (uapp) held->SetOwner(uapp->GetIRegistry());
    return held;
}

PageVariablesTree::PageVariablesTree(const char* levelName, const tagTreeItem* table)
    : m_levelName(levelName), m_table(table) {}

// Defined here because the header only forward-declares DragTreeModel, and unique_ptr needs the
// complete type to delete it.
PageVariablesTree::~PageVariablesTree() = default;

void PageVariablesTree::Take(IViewkit* control, HINSTANCE module, CUApp* uapp) {
    if (!TakeDragList(control, module, uapp, m_list)) return;
    // No stored level matches -1, which forces a rebuild for the new control.
    m_builtLevel = -1;
    Load(uapp);
}

void PageVariablesTree::Load(CUApp* uapp) { LoadVariablesTree(uapp, m_list, m_levelName, m_tree, m_builtLevel, m_table); }

TqlNode<>* PageVariablesTree::Top() const { return m_tree ? m_tree->Top() : nullptr; }

}  // namespace fieldbus
