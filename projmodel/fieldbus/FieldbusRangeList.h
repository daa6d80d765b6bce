// The free and used ranges of one numbering area of a fieldbus map (a
// Modbus area, a drive menu's parameters). Free ranges never overlap and a
// freed block is merged with its free neighbours, so a block is free exactly
// when one free range contains it. Fixed ranges (reservations) cannot be
// freed; only a reset gives them back.
#pragma once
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
