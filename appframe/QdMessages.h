// The "Qd_" registered window messages shared by documents, the main frame,
// the comms server and the firmware dialogs. The name is the contract: every
// deliverable that registers one of these names gets the same id.
#pragma once
#include "platform/wintypes.h"

namespace QdMsg {
UINT SYSTIMER();               // "Qd_SYSTIMER": the frame's 100 ms tick to each client window
UINT ADD_CLIENT();             // "Qd_ADD_CLIENT": lParam = client HWND; registers it for the tick
UINT REMOVE_CLIENT();          // "Qd_REMOVE_CLIENT": lParam = client HWND
UINT CC_EVENT();               // "Qd_CC_EVENT": lParam = answered MsgItem*, owned by the receiver
UINT CC_DISCONNECT();          // "Qd_CC_DISCONNECT": the comms channel lost its devices
UINT DISCONNECT_ON_CHANGE();   // "Qd_DISCONNECT_ON_CHANGE"
UINT FLASH_EXIT();             // "Qd_FLASH_EXIT": a firmware upgrade window closed
UINT CHANGE_TOOLBAR();         // "Qd_CHANGE_TOOLBAR": wParam = toolbar id, lParam = resource module or 0
UINT RESTORE_TOOLBAR();        // "Qd_RESTORE_TOOLBAR"
UINT SHOW_ADVANCED_TAB();      // "Qd_SHOW_ADVANCED_TAB": wParam = flag
UINT FIND_HELP();              // "Qd_FIND_HELP": wParam = help id
UINT MM_TIMER();               // "Qd_MM_TIMER": the comms server's tick
UINT VIEW_UPDATE_CONTROLS();   // "Qd_VIEW_UPDATE_CONTROLS"
UINT VIEW_SAVE();              // "Qd_VIEW_SAVE"
UINT VIEW_ENABLE();            // "Qd_VIEW_ENABLE"
}  // namespace QdMsg
