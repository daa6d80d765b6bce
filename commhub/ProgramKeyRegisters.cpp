/*
 * Compares the register range named in a request frame with each holding-register entry of the
 * flash register table that has the program key's number, and reports the first overlap.
 */
#include "commhub/ProgramKeyRegisters.h"

#include "commhub/FshItemStruct.h"
#include "commhub/ModbusDesc.h"

namespace {

constexpr int16_t kProgramKeyKey = 3;

}  // namespace

BOOL TouchesProgramKey(const BYTE* frame, int size) {
    if (size < 6) return FALSE;
    const BYTE function = frame[1];
    if (function != 3 && function != 6 && function != 16) return FALSE;
    const int first = ((frame[2] << 8) | frame[3]) + 1;  // wire address + 1
    // Function 6 carries the value, not a count, in these bytes.
    const int count = function == 6 ? 1 : ((frame[4] << 8) | frame[5]);
    for (const auto& d : FlashRegisterTable()) {
        if (d.key != kProgramKeyKey) continue;
        DWORD start = d.address;
        if (GetGroup(&start) != FG_HOLDING_REGISTER) continue;
        // Two half-open ranges overlap: a key at 100 with size 4 and a read of 3 from 98 give 98 <
        // 104 and 100 < 101.
        if (first < static_cast<int>(start) + d.size && static_cast<int>(start) < first + count) return TRUE;
    }
    return FALSE;
}
