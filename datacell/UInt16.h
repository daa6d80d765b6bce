// Unsigned 16-bit register values.
#pragma once
#include "datacell/AtomOf.h"

// Behaviour comes from AtomOf; Bitmap16 derives from this class and compares as one of its kind.
class UInt16 : public AtomOf<uint16_t> {
    CALDX_DECLARE_SERIAL(UInt16)

public:
    UInt16() : UInt16(1, nullptr) {}
    UInt16(int count, const uint16_t* source) : AtomOf<uint16_t>(count, source) {}
    UInt16(const UInt16&) = default;
    UInt16& operator=(const UInt16& other) = default;
    using Atom::operator=;
    ~UInt16() override = default;
};
