// The variables tree that the fieldbus pages (DeviceNet, Profibus, Ethernet,
// packed words) offer to drag from: a variables table at the user level of
// the page's Windows-registry value ("DeviceNetLevel", "ProfibusLevel", …),
// rebuilt when that level changed and loaded into the page's tree list.
#pragma once
#include "corelib/TqlNode.h"
#include "viewkit/IViewkit.h"

#include <memory>

class CUApp;
class DragTreeModel;
class ITreeList;
struct tagTreeItem;

namespace fieldbus {

// The table names the variables the tree offers; null: the fieldbus ones.
void LoadVariablesTree(CUApp* uapp, ITreeList* list, const char* levelName, std::unique_ptr<DragTreeModel>& tree,
                       int& builtLevel, const tagTreeItem* table = nullptr);

// Takes a page's variables tree control to drag from in place of the one
// held: the tree list with the program images and dragging turned on, or null
// (then nothing is held).
ITreeList* TakeDragList(IViewkit* control, HINSTANCE module, CUApp* uapp, ITreeList*& held);

// A page's variables tree to drag from: the tree list control that shows
// it, the tree and the user level it was built at.
class PageVariablesTree {
public:
    // The level name and the table as for LoadVariablesTree.
    explicit PageVariablesTree(const char* levelName, const tagTreeItem* table = nullptr);
    ~PageVariablesTree();
    PageVariablesTree(const PageVariablesTree&) = delete;
    PageVariablesTree& operator=(const PageVariablesTree&) = delete;

    // Takes the page's variables tree control in place of the one held and
    // loads a tree built afresh; nothing when the control is no tree list.
    void Take(IViewkit* control, HINSTANCE module, CUApp* uapp);
    // Loads the tree into the list, built afresh when the user level changed.
    void Load(CUApp* uapp);
    // The next load builds the tree afresh.
    void Invalidate() { m_builtLevel = -1; }
    // The held list, for the page to release with its other lists.
    ITreeList** List() { return &m_list; }
    // The root of the tree, or null.
    TqlNode<>* Top() const;

private:
    const char* m_levelName;
    const tagTreeItem* m_table;
    ITreeList* m_list = nullptr;
    std::unique_ptr<DragTreeModel> m_tree;
    int m_builtLevel = -1;
};

}  // namespace fieldbus
