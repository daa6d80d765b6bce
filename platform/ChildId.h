// The pool of control ids for child windows: an owner takes a free id for
// the life of its window and gives it back when the window goes.
#pragma once
#include "platform/wintypes.h"

// A free id (the lowest one not in use); 0 when the pool is exhausted.
UINT GetChildID();
// Returns an id to the pool; ids not taken from it are ignored.
void ReleaseChildID(UINT id);
