#include "appframe/QdMessages.h"

#include "platform/winmsg.h"

// Registered when the library is loaded, so that windows of every deliverable
// agree on the ids before the first message is posted.
#define QD_MESSAGE(fn, name)                                       \
    namespace {                                                    \
    const UINT s_##fn = RegisterWindowMessage(name);               \
    }                                                              \
    UINT QdMsg::fn() { return s_##fn ? s_##fn : RegisterWindowMessage(name); }

QD_MESSAGE(SYSTIMER, "Qd_SYSTIMER")
QD_MESSAGE(ADD_CLIENT, "Qd_ADD_CLIENT")
QD_MESSAGE(REMOVE_CLIENT, "Qd_REMOVE_CLIENT")
QD_MESSAGE(CC_EVENT, "Qd_CC_EVENT")
QD_MESSAGE(CC_DISCONNECT, "Qd_CC_DISCONNECT")
QD_MESSAGE(DISCONNECT_ON_CHANGE, "Qd_DISCONNECT_ON_CHANGE")
QD_MESSAGE(FLASH_EXIT, "Qd_FLASH_EXIT")
QD_MESSAGE(CHANGE_TOOLBAR, "Qd_CHANGE_TOOLBAR")
QD_MESSAGE(RESTORE_TOOLBAR, "Qd_RESTORE_TOOLBAR")
QD_MESSAGE(SHOW_ADVANCED_TAB, "Qd_SHOW_ADVANCED_TAB")
QD_MESSAGE(FIND_HELP, "Qd_FIND_HELP")
QD_MESSAGE(MM_TIMER, "Qd_MM_TIMER")
QD_MESSAGE(VIEW_UPDATE_CONTROLS, "Qd_VIEW_UPDATE_CONTROLS")
QD_MESSAGE(VIEW_SAVE, "Qd_VIEW_SAVE")
QD_MESSAGE(VIEW_ENABLE, "Qd_VIEW_ENABLE")
