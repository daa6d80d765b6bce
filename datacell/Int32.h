// Signed 32-bit values (two registers each).
#pragma once
#include "datacell/AtomOf.h"

// Each element is one 4-byte unit, so Swap reverses all four bytes and not the two registers
// separately.
class Int32 : public AtomOf<int32_t> {
    CALDX_DECLARE_SERIAL(Int32)

public:
    Int32() : Int32(1, nullptr) {}
    Int32(int count, const int32_t* source) : AtomOf<int32_t>(count, source) {}
    Int32(const Int32&) = default;
    Int32& operator=(const Int32& other) = default;
    using Atom::operator=;
    ~Int32() override = default;
};
