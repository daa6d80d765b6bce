// Bytes the registry has written and not yet flushed. Every operation holds
// the buffer's own lock; the capacity is enforced, so an append that does
// not fit is refused whole rather than written past the block.
#pragma once
#include "zentar/StreamBuffer.h"

#include <mutex>
#include <vector>

class OutBuffer : public StreamBuffer {
public:
    OutBuffer() = default;

    // Copies n bytes at the write position; throws std::length_error (and
    // appends nothing) when n is negative or more than GetFree.
    void Append(const BYTE* data, int n);
    int GetFree() override;
    int GetCount();
    BOOL IsEmpty();
    // Every byte held, oldest first; the buffer is empty afterwards.
    std::vector<BYTE> TakeAll();
    // A fresh block of the initial capacity, empty.
    void Reset();

private:
    std::recursive_mutex m_own;
};
