// The registered window messages of the document deliverable, registered
// once when its templates are (the ids are the same in every window of the
// process).
#pragma once
#include "platform/wintypes.h"

namespace ZentarMsg {
UINT CHILD_UPDATE();   // "Qd_CHILD_UPDATE": the floating watch window's refresh
UINT CLEAR();          // "Qd_CLEAR": the floating watch window empties its list
UINT LOAD();           // "Qd_LOAD": the floating watch window reloads its list
UINT LOAD2();          // "Qd_LOAD2": the floating watch window's second load step
UINT UNHOOK_PARENT();  // "Qd_UNHOOK_PARENT": a watch window forgets its document
// Registers every name the deliverable uses, its own and the neighbours'.
void RegisterAll();
}  // namespace ZentarMsg
