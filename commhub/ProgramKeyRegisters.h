// Frames that read or write the registers of the device program key words
// (key 3 of the flash registers) are never written out in the clear: dumps
// show their data bytes as "xx".
#pragma once
#include "platform/wintypes.h"

// TRUE when a request frame (functions 3, 6 or 16) touches a key register.
BOOL TouchesProgramKey(const BYTE* frame, int size);
