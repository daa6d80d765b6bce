/*
 * Keeps a numbering area as two unordered lists, free ranges and used ranges, and moves blocks
 * between them. A reset puts the whole area in the free list; allocating cuts a block out of the
 * one free range that contains it, and freeing joins the block to its free neighbours again. Used
 * ranges are found by their exact first number, so a block is given back whole or not at all.
 */
#include "projmodel/fieldbus/FieldbusRangeList.h"

void FieldbusRangeList::Reset(uint32_t first, uint32_t count) {
    Clear();
    if (count) m_free.push_back({first, count, 0});
}

void FieldbusRangeList::Clear() {
    m_free.clear();
    m_used.clear();
}

const FieldbusRangeList::Range* FieldbusRangeList::FreeRangeHolding(uint32_t first, uint32_t n) const {
    if (n == 0) return nullptr;
    // The sum is taken in 64 bits, so a block near the top of the 32-bit range cannot wrap round
    // and seem to fit.
    const uint64_t end = uint64_t{first} + n;
    for (const Range& r : m_free)
        if (first >= r.first && end <= uint64_t{r.first} + r.count) return &r;
    return nullptr;
}

const FieldbusRangeList::Range* FieldbusRangeList::UsedRangeAt(uint32_t first) const {
    for (const Range& r : m_used)
        if (r.first == first) return &r;
    return nullptr;
}

uint32_t FieldbusRangeList::LowestFreeStart(uint32_t n) const {
    const Range* best = nullptr;
    for (const Range& r : m_free)
        if (r.count >= n && (!best || r.first < best->first)) best = &r;
    return best ? best->first : 0;
}

bool FieldbusRangeList::Allocate(uint32_t first, uint32_t n, bool fixed) {
    if (n == 0 || UsedRangeAt(first)) return false;
    const Range* holding = FreeRangeHolding(first, n);
    if (!holding) return false;
    const size_t i = static_cast<size_t>(holding - m_free.data());
    // A copy, because the branches below overwrite or erase the element and may make the vector
    // reallocate.
    const Range f = m_free[i];
    m_used.push_back({first, n, fixed ? 1u : 0u});
    if (first == f.first && n == f.count) {
        m_free.erase(m_free.begin() + static_cast<long>(i));
    } else if (first == f.first) {
        m_free[i] = {f.first + n, f.count - n, 0};
    } else {
        // The block starts inside the range, so the front part stays in place and the rest becomes
        // a new range. Taking 5 numbers at 10 from 1 to 100 leaves 9 numbers from 1, and 100 - 9 -
        // 5 = 86 numbers from 15.
        m_free[i].count = first - f.first;
        const uint32_t after = f.count - (first - f.first) - n;
        if (after) m_free.push_back({first + n, after, 0});
    }
    return true;
}

bool FieldbusRangeList::Free(uint32_t first) { return FreeAt(first, false); }

bool FieldbusRangeList::Release(uint32_t first) { return FreeAt(first, true); }

bool FieldbusRangeList::FreeAt(uint32_t first, bool evenFixed) {
    size_t u = 0;
    while (u < m_used.size() && m_used[u].first != first) ++u;
    if (u == m_used.size() || (m_used[u].fixed && !evenFixed)) return false;
    const Range block = m_used[u];
    m_used.erase(m_used.begin() + static_cast<long>(u));

    // Grow the free range that ends just before the block, else the one that
    // starts just after it, else add the block; then swallow the free range
    // that starts right after the grown one.
    size_t grown = m_free.size();
    for (size_t i = 0; i < m_free.size() && grown == m_free.size(); ++i)
        if (m_free[i].End() == block.first) {
            m_free[i].count += block.count;
            grown = i;
        }
    for (size_t i = 0; i < m_free.size() && grown == m_free.size(); ++i)
        if (m_free[i].first == block.End()) {
            m_free[i].first = block.first;
            m_free[i].count += block.count;
            grown = i;
        }
    if (grown == m_free.size()) m_free.push_back({block.first, block.count, 0});
    // Joins both sides when the block filled a gap: freeing 10 to 14 between 1 to 9 and 15 to 100
    // first grows the left range to 1 to 14, then adds the 86 numbers from 15. The erase shifts
    // later indexes, so the loop must end there.
    for (size_t i = 0; i < m_free.size(); ++i)
        if (i != grown && m_free[i].first == m_free[grown].End()) {
            m_free[grown].count += m_free[i].count;
            m_free.erase(m_free.begin() + static_cast<long>(i));
            break;
        }
    return true;
}
