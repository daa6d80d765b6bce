// Unsigned 32-bit values (two registers each).
#pragma once
#include "datacell/AtomOf.h"

// Behaviour comes from AtomOf; Bitmap32 derives from this class and compares as one of its kind.
class UInt32 : public AtomOf<uint32_t> {
    CALDX_DECLARE_SERIAL(UInt32)

public:
    UInt32() : UInt32(1, nullptr) {}
    UInt32(int count, const uint32_t* source) : AtomOf<uint32_t>(count, source) {}
    UInt32(const UInt32&) = default;
    UInt32& operator=(const UInt32& other) = default;
    using Atom::operator=;
    ~UInt32() override = default;
};
