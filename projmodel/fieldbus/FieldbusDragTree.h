// The variables tree that the fieldbus pages (DeviceNet, Profibus, Ethernet,
// packed words) offer to drag from: a variables table at the user level of
// the page's Windows-registry value ("DeviceNetLevel", "ProfibusLevel", …),
// rebuilt when that level changed and loaded into the page's tree list.
#pragma once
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

}  // namespace fieldbus
