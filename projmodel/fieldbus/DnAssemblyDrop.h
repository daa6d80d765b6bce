// Where a variable dragged onto the DeviceNet page's assembly tree may go:
// a bit, a word or a pair of words, onto a block item (the first place that
// fits), a word item or a bit item. A pair of words is taken only where both
// words are empty, and a drop that would change nothing is refused.
#pragma once
#include "viewkit/editors/DnAssemblyBlock.h"

namespace dn_drop {

enum SizeClass : int { kNoSize = 0, kBit = 1, kWord = 2, kTwoWords = 4 };
enum ItemKind : int { kConnectionItem = 0, kBlockItem = 1, kWordItem = 2, kBitItem = 3 };

// By ATTR_AtomicDataType: 16-bit, unsigned 16-bit and selection a word;
// 32-bit and unsigned 32-bit two words; events, Boolean and 8-bit a bit.
SizeClass SizeOf(int atomicType);
// True when the variable of that size may be dropped on the item.
bool CanDrop(const DnAssemblyBlock& block, ItemKind kind, int word, int slot, SizeClass size);
// Places the handle as the drop does; false (the block unchanged) when it
// may not be dropped there.
bool Drop(DnAssemblyBlock& block, ItemKind kind, int word, int slot, SizeClass size, int handle);

}  // namespace dn_drop
