// The module block: a run of 16-bit words that a fieldbus map exchanges with
// a network master, each word empty, bit-encoded, one 16-bit item or one
// half of a 32-bit item. The fieldbus maps (packed control and status words,
// Profibus modules, EtherNet/IP blocks, the option module's comms words) keep
// arrays of these, and the module assignment tree shows and edits them in
// place, so this record is the one both sides use.
//
// Entries 1 to wordCount are the words; entry 0 and entry wordCount + 1 are
// boundary entries (type 3). Every text a record holds is its own string:
// exchanging two entries moves their texts with them, so no text has two
// owners and none is freed twice.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Word types.
enum : int32_t {
    kModWordEmpty = 0,
    kModWordBits = 1,      // the bit records hold the assignments
    kModWord16 = 2,        // one 16-bit item
    kModWordBoundary = 3,  // before the first word, after the last one, or out of use
    kModWord32First = 4,   // first word of a 32-bit item
    kModWord32Second = 5,  // second word of a 32-bit item (same handle as the word before)
};

struct ModuleBit {
    int32_t value = 0;   // the map's own; cleared with the assignment
    int32_t handle = 0;  // 0: the bit is free
    int32_t number = 0;  // 0 to 15; stays with the position when bits are exchanged
};

struct ModuleWord {
    int32_t reserved = 0;  // the map's own; cleared with the assignment
    int32_t expanded = 0;  // the word's node shown expanded (the bit pack sets it on words it adds)
    int32_t number = 0;    // the entry's own position; stays with the position when entries are exchanged
    int32_t type = kModWordEmpty;
    int32_t handle = 0;    // variable handle, or the drive menu-parameter row in a menu-parameter module
    std::string caption;   // shown instead of the handle's name when not empty
    int32_t pageData = 0;  // the map's own
    std::array<ModuleBit, 16> bits{};

    bool AnyBitInUse() const {
        for (const ModuleBit& b : bits)
            if (b.handle) return true;
        return false;
    }
    // Empties the word: type, handle, caption, flags; the bit records keep their numbers.
    void Clear() {
        reserved = 0;
        expanded = 0;
        type = kModWordEmpty;
        handle = 0;
        caption.clear();
        for (ModuleBit& b : bits) b.value = b.handle = 0;
    }
};

struct tagModuleBlock {
    static constexpr int kMaxWords = 32;
    static constexpr int kEntries = 34;

    int32_t id = 0;  // the map's block identity
    int32_t reserved = 0;
    int32_t expanded = 0;      // the block's node shown expanded
    int32_t noModuleNode = 0;  // the words are shown at the top level, without a block node
    uint16_t wordCount = 0;
    uint16_t reserved2 = 0;
    std::string caption;            // empty: the tree shows its prefix and the block's number
    int32_t continueNumbering = 0;  // the word numbers continue from the block before
    int32_t refuseMoveIn = 0;       // refuses items moved in from another block
    int32_t contentType = 0;        // 0 variables, 1 drive menu parameters
    int32_t locked = 0;             // no assignment, removal or move in it
    std::array<ModuleWord, kEntries> words{};

    // wordCount empty words (at most kMaxWords) between two boundary entries,
    // each entry numbered with its position.
    void SetWordCount(int n) {
        if (n < 0) n = 0;
        if (n > kMaxWords) n = kMaxWords;
        wordCount = static_cast<uint16_t>(n);
        for (int j = 0; j < kEntries; ++j) {
            words[j].number = j;
            for (int k = 0; k < 16; ++k) words[j].bits[k].number = k;
            if (j == 0 || j > n) words[j].type = kModWordBoundary;
        }
    }
    // The words in use, never more than the record holds.
    int Words() const { return wordCount < kMaxWords ? wordCount : kMaxWords; }
    // The type of entry j; the boundary outside the entries.
    int32_t TypeAt(int j) const { return j >= 0 && j < kEntries ? words[j].type : kModWordBoundary; }
};

using ModuleList = std::vector<tagModuleBlock>;

// What the module tree takes by drag and drop, by the variable's atomic data
// type (ATTR_AtomicDataType) and access (ATTR_DataAccess): the maps apply
// the same rules to the entries they load.
namespace module_rules {
// The bits a variable takes in a block: 16 (16-bit, unsigned 16-bit,
// selection), 32 (32-bit, unsigned 32-bit), 1 (events, Boolean), 8 (8-bit
// types, which no block takes), -1 for any other type.
inline int BitsOfType(int atomicType) {
    switch (atomicType) {
    case 1: case 3: case 10: return 16;
    case 2: case 4: return 32;
    case 5: case 6: case 7: return 1;
    case 16: case 17: return 8;
    default: return -1;
    }
}
// Whether a block of that direction (1 master send, 0 master receive) takes
// the variable: the master writes only read/write variables and input
// events; it reads output events; both take the word types and Booleans.
inline bool TakesVariable(int direction, int atomicType, int dataAccess) {
    const bool words = (atomicType >= 1 && atomicType <= 4) || atomicType == 7 || atomicType == 10;
    if (direction == 1) return dataAccess == 2 && (words || atomicType == 5);
    return words || atomicType == 6;
}
}  // namespace module_rules

// Item data of a node of the module tree: (block << 16) | (word << 8) | bit;
// a block node has 0xFFFF in the low 16 bits, a word node 255 as its bit.
inline constexpr uint32_t kPbNoItem = 0xFFFFFF;
inline constexpr int kPbNone = 255;
inline constexpr uint32_t PbItem(int module, int word, int bit) {
    return (static_cast<uint32_t>(module & 0xFF) << 16) | (static_cast<uint32_t>(word & 0xFF) << 8) |
           static_cast<uint32_t>(bit & 0xFF);
}
inline constexpr int PbModuleOf(uint32_t item) { return static_cast<int>((item >> 16) & 0xFF); }
inline constexpr int PbWordOf(uint32_t item) { return static_cast<int>((item >> 8) & 0xFF); }
inline constexpr int PbBitOf(uint32_t item) { return static_cast<int>(item & 0xFF); }
inline constexpr bool PbIsModuleNode(uint32_t item) { return PbModuleOf(item) != kPbNone && PbWordOf(item) == kPbNone; }
