/*
 * Supplies the flash dialogs' message ids, each registered by name at its function's first call
 * and kept in a static, and holds the shared flash dictionary. A namespace-scope object calls the
 * id functions during loading, so later calls just return the stored values.
 */
#include "fwupgrade/FlashMessages.h"

#include "appframe/QdMessages.h"
#include "platform/winmsg.h"

namespace FlashMsg {
UINT FLASH_CLOSE() {
    static const UINT id = RegisterWindowMessage("FLASH_CLOSE");
    return id;
}
UINT FLASH_UPDATE() {
    static const UINT id = RegisterWindowMessage("FLASH_UPDATE");
    return id;
}
UINT FLASH_CHANGE() {
    static const UINT id = RegisterWindowMessage("FLASH_CHANGE");
    return id;
}
UINT FLASH_STATUS() {
    static const UINT id = RegisterWindowMessage("FLASH_STATUS");
    return id;
}
}  // namespace FlashMsg

FlashDictionary& GlobalFlashDictionary() {
    // A function-local static is built at first use, so static initialisers elsewhere can call
    // this whatever order they run in.
    static FlashDictionary dictionary;
    return dictionary;
}

namespace {
// Registers the names when the library loads, so that every window that
// posts them agrees on the ids from the start.
struct Registration {
    Registration() {
        FlashMsg::FLASH_CLOSE();
        FlashMsg::FLASH_UPDATE();
        FlashMsg::FLASH_CHANGE();
        FlashMsg::FLASH_STATUS();
        QdMsg::CC_EVENT();
        QdMsg::CC_DISCONNECT();
        QdMsg::FLASH_EXIT();
        QdMsg::FIND_HELP();
        QdMsg::MM_TIMER();
        QdMsg::VIEW_UPDATE_CONTROLS();
        QdMsg::VIEW_SAVE();
        QdMsg::VIEW_ENABLE();
        QdMsg::ADD_CLIENT();
        QdMsg::REMOVE_CLIENT();
        QdMsg::CHANGE_TOOLBAR();
        QdMsg::RESTORE_TOOLBAR();
        QdMsg::SHOW_ADVANCED_TAB();
        QdMsg::SYSTIMER();
        QdMsg::DISCONNECT_ON_CHANGE();
    }
} registration;
}  // namespace
