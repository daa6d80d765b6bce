// Fixed-capacity byte storage behind a stream's out buffer: one registry
// packet of at most kCapacity bytes, which the transport sends as whole
// stream blocks.
#pragma once
#include "platform/wintypes.h"

#include <memory>
#include <mutex>

class StreamBuffer {
public:
    // The largest registry packet a stream sends in one piece: the data of
    // one block of the plain link (three blocks of the link inside CMP), so
    // that a full buffer goes out in full blocks and no block carries only
    // the few bytes that overflowed the one before it.
    static constexpr int kCapacity = 240;

    StreamBuffer();
    virtual ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    // Bytes that still fit.
    virtual int GetFree() = 0;

protected:
    std::unique_ptr<BYTE[]> m_data;
    int m_count = 0;
    BYTE* m_writePos = nullptr;
    int m_capacity = kCapacity;
    int m_initialCapacity = kCapacity;
    std::recursive_mutex m_mutex;
};
