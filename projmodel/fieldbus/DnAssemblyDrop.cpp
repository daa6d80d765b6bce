/*
 * Decides where a dragged variable lands in a four-word assembly block and writes its handle
 * there. SizeOf turns the variable's type into a size class, which CanDrop and Drop take together
 * with the target item. CanDrop runs Drop on a copy, so the preview and the real drop follow the
 * same rules. Drop tests a place completely before the Take helpers write to it, which is why a
 * refused drop leaves the block as it was.
 */
#include "projmodel/fieldbus/DnAssemblyDrop.h"

namespace dn_drop {

namespace {

bool Empty(const DnAssemblyWord& w) { return w.kind == kDnWordEmpty; }

// The lowest free bit of a bit-encoded word as its slot (bit b is slot 15 - b), or -1.
int LowestFreeSlot(const DnAssemblyWord& w) {
    if (w.kind != kDnWordBits) return -1;
    // Slot 15 is bit 0, so counting down finds the lowest bit first: with bits 0 and 1 in use the
    // result is slot 13.
    for (int slot = 15; slot >= 0; --slot)
        if (!w.cells[slot].inUse) return slot;
    return -1;
}

void TakeBit(DnAssemblyWord& w, int slot, int handle) {
    w.kind = kDnWordBits;
    w.cells[slot].handle = handle;
    w.cells[slot].inUse = 1;
}

// Callers must have checked that the words are empty and, for a pair, that word + 1 exists. Both
// halves carry the same handle.
void TakeWords(DnAssemblyBlock& b, int word, SizeClass size, int handle) {
    if (size == kWord) {
        b.words[word].kind = kDnWord16;
        b.words[word].handle = handle;
        return;
    }
    b.words[word].kind = kDnWord32First;
    b.words[word + 1].kind = kDnWord32Second;
    b.words[word].handle = b.words[word + 1].handle = handle;
}

bool ValidWord(int word) { return word >= 0 && word < 4; }

}  // namespace

SizeClass SizeOf(int atomicType) {
    switch (atomicType) {
    case 1:
    case 3:
    case 10: return kWord;
    case 2:
    case 4: return kTwoWords;
    case 5:
    case 6:
    case 7:
    case 16:
    case 17: return kBit;
    default: return kNoSize;
    }
}

bool CanDrop(const DnAssemblyBlock& block, ItemKind kind, int word, int slot, SizeClass size) {
    DnAssemblyBlock copy = block;
    // Drop refuses handle 0, so the trial on the copy passes an arbitrary nonzero one.
    return Drop(copy, kind, word, slot, size, 1);
}

bool Drop(DnAssemblyBlock& b, ItemKind kind, int word, int slot, SizeClass size, int handle) {
    if (size == kNoSize || handle == 0) return false;
    switch (kind) {
    case kBlockItem:
        for (int w = 0; w < 4; ++w) {
            DnAssemblyWord& x = b.words[w];
            if (size == kBit) {
                if (Empty(x)) {
                    TakeBit(x, 15, handle);
                    return true;
                }
                // A word that holds 16- or 32-bit data, or sixteen used bits, gives -1 and the
                // search moves on to the next word.
                if (const int s = LowestFreeSlot(x); s >= 0) {
                    TakeBit(x, s, handle);
                    return true;
                }
            } else if (size == kWord ? Empty(x) : (w < 3 && Empty(x) && Empty(b.words[w + 1]))) {
                TakeWords(b, w, size, handle);
                return true;
            }
        }
        return false;
    case kWordItem: {
        if (!ValidWord(word)) return false;
        DnAssemblyWord& x = b.words[word];
        if (Empty(x)) {
            if (size == kBit) TakeBit(x, 15, handle);
            else if (size == kWord) TakeWords(b, word, size, handle);
            else if (word < 3 && Empty(b.words[word + 1])) TakeWords(b, word, size, handle);
            else return false;  // the next word is not free (or there is none)
            return true;
        }
        const int s = size == kBit ? LowestFreeSlot(x) : -1;
        if (s < 0) return false;
        TakeBit(x, s, handle);
        return true;
    }
    case kBitItem: {
        if (!ValidWord(word) || slot < 0 || slot > 15 || size != kBit) return false;
        DnAssemblyWord& x = b.words[word];
        // Unlike a word item, a bit item does not turn an empty word into a bit-encoded one; the
        // word must be so already.
        if (x.kind != kDnWordBits || x.cells[slot].inUse) return false;
        TakeBit(x, slot, handle);
        return true;
    }
    default: return false;
    }
}

}  // namespace dn_drop
