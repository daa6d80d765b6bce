// The messages of the flash dialogs, registered by name: the tree-view
// dialog's scanner reports with FLASH_CHANGE (wParam: the address whose
// device changed, 0 after a full pass) and FLASH_STATUS (wParam: the address
// being probed, lParam: the highest); a cancelled flash dialog posts
// FLASH_CLOSE to itself; FLASH_UPDATE asks for a refresh of the list.
#pragma once
#include "commhub/FlashDictionary.h"
#include "platform/wintypes.h"

namespace FlashMsg {
UINT FLASH_CLOSE();
UINT FLASH_UPDATE();
UINT FLASH_CHANGE();
UINT FLASH_STATUS();
}  // namespace FlashMsg

// The deliverable's one flash dictionary, alive while the library is loaded.
FlashDictionary& GlobalFlashDictionary();
