// The free and used ranges of one numbering area of a fieldbus map (a
// Modbus area, a drive menu's parameters). Free ranges never overlap and a
// freed block is merged with its free neighbours, so a block is free exactly
// when one free range contains it. Fixed ranges (reservations) cannot be
// freed; only a reset gives them back.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class FieldbusRangeList {
public:
    struct Range {
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t fixed = 0;  // 1: a reservation that Free refuses
        uint32_t End() const { return first + count; }  // one past the last number
    };

    // Everything used is forgotten; [first, first + count) becomes one free range.
    void Reset(uint32_t first, uint32_t count);
    void Clear();

    // Takes the block [first, first + n) out of the free range holding it
    // whole. Refused (false) when n is 0, a used range already starts at
    // first, or no free range holds the whole block.
    bool Allocate(uint32_t first, uint32_t n, bool fixed);
    // Frees the non-fixed used range that starts at first; false for a fixed
    // range or when none starts there.
    bool Free(uint32_t first);
    // Frees the range that starts at first even when it is fixed (a
    // reservation that no longer applies).
    bool Release(uint32_t first);

    // The free range holding the whole block, or null.
    const Range* FreeRangeHolding(uint32_t first, uint32_t n) const;
    // The used range that starts at first, or null.
    const Range* UsedRangeAt(uint32_t first) const;
    // The lowest first number of a free range of at least n numbers, or 0.
    uint32_t LowestFreeStart(uint32_t n) const;

    const std::vector<Range>& FreeRanges() const { return m_free; }
    const std::vector<Range>& UsedRanges() const { return m_used; }

private:
    bool FreeAt(uint32_t first, bool evenFixed);
    std::vector<Range> m_free;  // in the order the ranges were made
    std::vector<Range> m_used;
};

namespace fieldbus {

// A map's assignments are kept in the order of their first number (start),
// and each holds the block that starts there in its area's range list.

// Puts item before the first assignment that starts at or after it.
template <class Assignment>
void InsertInOrder(std::vector<Assignment>& list, const Assignment& item, uint16_t Assignment::*start) {
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const Assignment& a) { return a.*start >= item.*start; });
    list.insert(at, item);
}

// Removes handle's assignment and frees its block in the range list that
// rangesOf(first number) gives (none: nothing to free); false when the
// handle has no assignment.
template <class Assignment, class RangesOf>
bool RemoveAssignment(std::vector<Assignment>& list, int handle, uint16_t Assignment::*start, RangesOf rangesOf) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Assignment& a) { return a.handle == handle; });
    if (it == list.end()) return false;
    if (FieldbusRangeList* ranges = rangesOf((*it).*start)) ranges->Free((*it).*start);
    list.erase(it);
    return true;
}

}  // namespace fieldbus
