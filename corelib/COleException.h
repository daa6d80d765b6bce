// Exceptions of the value conversions, thrown by value: a failed conversion
// or copy (with its status code) and running out of memory.
#pragma once
#include "platform/wintypes.h"

class COleException {
public:
    explicit COleException(HRESULT sc) : m_sc(sc) {}
    HRESULT m_sc;
};

class CMemoryException {};

// An index outside an array and other bad arguments of the containers.
class CInvalidArgException {};
