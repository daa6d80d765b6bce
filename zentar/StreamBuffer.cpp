/*
 * Allocates kCapacity zeroed bytes and starts writing at the first one.
 */
#include "zentar/StreamBuffer.h"

StreamBuffer::StreamBuffer() : m_data(std::make_unique<BYTE[]>(kCapacity)) { m_writePos = m_data.get(); }

StreamBuffer::~StreamBuffer() = default;
