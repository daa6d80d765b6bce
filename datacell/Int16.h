// Signed 16-bit register values.
#pragma once
#include "datacell/AtomOf.h"

// Element access, signed text and wrapping steps come from AtomOf; this class adds the run-time
// identity used in comparisons.
class Int16 : public AtomOf<int16_t> {
    CALDX_DECLARE_SERIAL(Int16)

public:
    Int16() : Int16(1, nullptr) {}
    Int16(int count, const int16_t* source) : AtomOf<int16_t>(count, source) {}
    Int16(const Int16&) = default;
    Int16& operator=(const Int16& other) = default;
    using Atom::operator=;
    ~Int16() override = default;
};
