// Child-window ids that no other window of the program uses at the same time.
#pragma once
#include "platform/wintypes.h"

// A free id (from 0x7000 up); 0 when every id is taken.
UINT GetChildID();
// Gives an id back; ids never handed out are ignored.
void ReleaseChildID(UINT id);
