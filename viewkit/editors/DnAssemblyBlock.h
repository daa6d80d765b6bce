// One DeviceNet assembly block as the DeviceNet page keeps it and the
// assembly map edits it in place: 4 words of 16 bits, 816 bytes.
#pragma once
#include <cstdint>

enum : int32_t {
    kDnWordEmpty = 0,
    kDnWordBits = 1,      // bit-encoded: the cells hold the assignments
    kDnWord16 = 2,        // one 16-bit item
    kDnWord32First = 3,   // first word of a 32-bit item
    kDnWord32Second = 4,  // second word of a 32-bit item (same handle)
};

struct DnAssemblyCell {
    int32_t handle = 0;  // variable handle of the bit
    int32_t unused = 0;
    int32_t inUse = 0;   // 1: assigned
};

// Cell c stands for bit 15 - c of the word.
struct DnAssemblyWord {
    int32_t handle = 0;  // the 16-bit item, or the 32-bit item in both of its words
    int32_t unused = 0;
    int32_t kind = kDnWordEmpty;
    DnAssemblyCell cells[16];
};

struct DnAssemblyBlock {
    DnAssemblyWord words[4];
};

static_assert(sizeof(DnAssemblyWord) == 204, "the page's word record is 204 bytes");
static_assert(sizeof(DnAssemblyBlock) == 816, "the page's block record is 816 bytes");
