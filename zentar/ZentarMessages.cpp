/*
 * Maps the document windows' message names to the ids that RegisterWindowMessage assigns at run
 * time. The system returns the same id for the same name, so nothing is cached here.
 */
#include "zentar/ZentarMessages.h"

#include "platform/winmsg.h"

namespace ZentarMsg {

// The id is not a compile-time constant, so a handler has to compare against it and cannot use it
// as a case label.
UINT CHILD_UPDATE() { return RegisterWindowMessage("Qd_CHILD_UPDATE"); }
UINT CLEAR() { return RegisterWindowMessage("Qd_CLEAR"); }
UINT LOAD() { return RegisterWindowMessage("Qd_LOAD"); }
UINT LOAD2() { return RegisterWindowMessage("Qd_LOAD2"); }
UINT UNHOOK_PARENT() { return RegisterWindowMessage("Qd_UNHOOK_PARENT"); }

void RegisterAll() {
    static const char* const kNames[] = {
        "Qd_CHANGE_TOOLBAR", "Qd_RESTORE_TOOLBAR", "Qd_FIND_HELP", "Qd_CHILD_UPDATE", "Qd_CLEAR", "Qd_LOAD",
        "Qd_LOAD2", "Qd_UNHOOK_PARENT", "CoRegistry::AttributeChanged", "CoRegistry::CloseAttribute",
        "CoRegistry::SetAttribute", "CoRegistry::GetAttribute", "CoRegistry::Subscribe", "CoRegistry::Unsubscribe",
        "Qd_MM_TIMER", "Qd_CC_EVENT", "Qd_CC_DISCONNECT", "Qd_VIEW_UPDATE_CONTROLS", "Qd_VIEW_SAVE", "Qd_VIEW_ENABLE",
        "Qd_ADD_CLIENT", "Qd_REMOVE_CLIENT", "Qd_FLASH_EXIT", "Qd_SHOW_ADVANCED_TAB", "Qd_SYSTIMER",
        "Qd_DISCONNECT_ON_CHANGE"};
    // The ids can be dropped, since a later call with the same name gets the same one.
    for (const char* name : kNames) RegisterWindowMessage(name);
}

}  // namespace ZentarMsg
