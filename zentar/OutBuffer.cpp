/*
 * Collects bytes in one block, to be taken out all at once. m_count and m_writePos move together
 * under the lock, so that the next byte lands m_count bytes past the start of the block.
 */
#include "zentar/OutBuffer.h"

#include <cstring>
#include <stdexcept>

void OutBuffer::Append(const BYTE* data, int n) {
    std::lock_guard<std::recursive_mutex> lock(m_own);
    // GetFree takes m_own again, which the recursive mutex permits. With capacity 10 and 8 bytes
    // held, n = 2 fits and n = 3 throws.
    if (n < 0 || n > GetFree()) throw std::length_error("stream out buffer overflow");
    if (n == 0) return;
    std::memcpy(m_writePos, data, static_cast<size_t>(n));
    m_writePos += n;
    m_count += n;
}

int OutBuffer::GetFree() {
    std::lock_guard<std::recursive_mutex> lock(m_own);
    return m_capacity - m_count;
}

int OutBuffer::GetCount() {
    std::lock_guard<std::recursive_mutex> lock(m_own);
    return m_count;
}

BOOL OutBuffer::IsEmpty() {
    std::lock_guard<std::recursive_mutex> lock(m_own);
    return m_count == 0 ? TRUE : FALSE;
}

std::vector<BYTE> OutBuffer::TakeAll() {
    std::lock_guard<std::recursive_mutex> lock(m_own);
    std::vector<BYTE> all(m_data.get(), m_data.get() + m_count);
    // The block and its capacity are kept for the next appends.
    m_count = 0;
    m_writePos = m_data.get();
    return all;
}

void OutBuffer::Reset() {
    std::lock_guard<std::recursive_mutex> lock(m_own);
    // Allocated before any member changes, so a failed allocation leaves the buffer as it was.
    m_data = std::make_unique<BYTE[]>(static_cast<size_t>(m_initialCapacity));
    m_capacity = m_initialCapacity;
    m_count = 0;
    m_writePos = m_data.get();
}
