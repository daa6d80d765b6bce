// The variables tree that the fieldbus pages (DeviceNet, Profibus) offer to
// drag from: the fieldbus variables table at the user level of the page's
// Windows-registry value ("DeviceNetLevel", "ProfibusLevel"), rebuilt when
// that level changed and loaded into the page's tree list.
#pragma once
#include <memory>

class CUApp;
class DragTreeModel;
class ITreeList;

namespace fieldbus {

void LoadVariablesTree(CUApp* uapp, ITreeList* list, const char* levelName, std::unique_ptr<DragTreeModel>& tree,
                       int& builtLevel);

}  // namespace fieldbus
