#include "commhub/ProgramKeyRegisters.h"

BOOL TouchesProgramKey(const BYTE* frame, int size) {
    if (size < 6) return FALSE;
    const BYTE function = frame[1];
    if (function != 3 && function != 6 && function != 16) return FALSE;
    const int first = ((frame[2] << 8) | frame[3]) + 1;  // wire address + 1
    const int count = function == 6 ? 1 : ((frame[4] << 8) | frame[5]);
    for (const auto& r : kProgramKeyRegisters)
        if (first < r.start + r.count && r.start < first + count) return TRUE;
    return FALSE;
}
