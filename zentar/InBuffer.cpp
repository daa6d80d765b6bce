/*
 * A locked byte queue: appends go to the end of m_bytes, reads take from m_head, the index of the
 * first unread byte. Public methods hold m_mutex while the underscore helpers work, and each
 * change ends in _Resize, which sets m_size to the unread count. The mutex is recursive because
 * AppendWordArray calls AppendWords while holding it.
 */
#include "zentar/InBuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
// Bytes read before the vector is compacted at all.
constexpr size_t kCompactAt = 4096;
}  // namespace

void InBuffer::_Check(int n) const {
    // The sign is tested before the cast, which would turn -1 into a huge size. Throwing before
    // any copy leaves the buffer unchanged.
    if (n < 0 || static_cast<size_t>(n) > m_bytes.size() - m_head) throw std::invalid_argument("stream in buffer underflow");
}

void InBuffer::_Resize() { m_size = static_cast<int>(m_bytes.size() - m_head); }

void InBuffer::_Consume(size_t n) {
    // With 10000 bytes stored, a head of 4096 stays put, as 8192 is below 10000; a head of 5000
    // erases the read half.
    m_head += n;
    if (m_head == m_bytes.size()) {
        m_bytes.clear();
        m_head = 0;
    } else if (m_head >= kCompactAt && m_head * 2 >= m_bytes.size()) {
        // At least half is read: moving the rest costs no more than reading it did.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
}

void InBuffer::Read(BYTE* target, int n) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    _Check(n);
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head), n, target);
    _Consume(static_cast<size_t>(n));
    _Resize();
}

void InBuffer::Peek(BYTE* target, int n) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    _Check(n);
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head), n, target);
}

void InBuffer::ReadArray(std::vector<BYTE>* target, int n) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto front = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head);
    // Only -1 replaces the target's content; other counts append to it.
    if (n == -1) {
        target->assign(front, m_bytes.end());
        m_bytes.clear();
        m_head = 0;
    } else {
        // Asking for 25 with 10 unread gives 10 and does not throw; other negative counts give
        // none.
        const size_t k = std::min(static_cast<size_t>(std::max(n, 0)), m_bytes.size() - m_head);
        target->insert(target->end(), front, front + static_cast<std::ptrdiff_t>(k));
        _Consume(k);
    }
    _Resize();
}

void InBuffer::AppendArray(const std::vector<BYTE>& bytes) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    _Resize();
}

void InBuffer::AppendWords(const void* src, int count) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (count <= 0) return;
    const BYTE* p = static_cast<const BYTE*>(src);
    // The count is in words: 3 appends 6 bytes, in the order they have in memory.
    m_bytes.insert(m_bytes.end(), p, p + 2 * static_cast<size_t>(count));
    _Resize();
}

void InBuffer::AppendWordArray(const std::vector<WORD>* words, int count) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Limited to the vector's size, so a larger count does not read past its end.
    const int n = std::min(static_cast<int>(words->size()), count);
    AppendWords(words->data(), n);
}

void InBuffer::AppendByte(BYTE b) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_bytes.push_back(b);
    _Resize();
}

void InBuffer::Clear() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_bytes.clear();
    m_head = 0;
    _Resize();
}
