// Answer bytes queued for the registry, oldest first. Every operation but
// GetSize holds the buffer's lock, which the same thread may take again.
// Reading advances an offset; the bytes read leave the vector in large steps,
// so that taking a long answer a word at a time stays linear in its length.
#pragma once
#include "platform/wintypes.h"

#include <atomic>
#include <mutex>
#include <vector>

class InBuffer {
public:
    InBuffer() = default;
    InBuffer(const InBuffer&) = delete;
    InBuffer& operator=(const InBuffer&) = delete;

    // Bytes queued (read without the lock).
    int GetSize() const { return m_size.load(); }
    // Copy (and remove) the first n bytes; std::invalid_argument, with the
    // queue unchanged, when n is negative or more than is queued.
    void Read(BYTE* target, int n);
    void Peek(BYTE* target, int n);
    // n = -1: target becomes a copy of every queued byte and the queue is
    // emptied; otherwise up to n bytes are appended to target and removed.
    void ReadArray(std::vector<BYTE>* target, int n);
    void AppendArray(const std::vector<BYTE>& bytes);
    // 2 * count bytes from src, as they lie in memory.
    void AppendWords(const void* src, int count);
    // The first min(size, count) words of the array.
    void AppendWordArray(const std::vector<WORD>* words, int count);
    void AppendByte(BYTE b);
    void Clear();

private:
    void _Check(int n) const;
    void _Resize();
    // Takes n bytes from the front (n <= what is queued).
    void _Consume(size_t n);

    std::vector<BYTE> m_bytes;
    size_t m_head = 0;  // bytes at the front of m_bytes already read
    std::atomic<int> m_size{0};
    std::recursive_mutex m_mutex;
};
