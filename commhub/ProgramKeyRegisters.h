// The holding registers that carry the device program key words. Frames
// that read or write them are never written out in the clear: dumps show
// their data bytes as "xx".
#pragma once
#include "platform/wintypes.h"

struct RegisterRange {
    WORD start;  // register number (from 1)
    WORD count;
};

// Five-digit addresses 49711 and 49511, two registers each.
inline constexpr RegisterRange kProgramKeyRegisters[] = {{9711, 2}, {9511, 2}};

// TRUE when a request frame (functions 3, 6 or 16) touches a key register.
BOOL TouchesProgramKey(const BYTE* frame, int size);
