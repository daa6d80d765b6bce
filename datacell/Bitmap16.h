// Unsigned 16-bit values used as bit maps: no scaling, no stepping.
#pragma once
#include "datacell/UInt16.h"

// Keeps UInt16's storage, text and byte swapping but turns stepping into a no-op.
class Bitmap16 : public UInt16 {
    CALDX_DECLARE_SERIAL(Bitmap16)

public:
    Bitmap16() : Bitmap16(1, nullptr) {}
    Bitmap16(int count, const uint16_t* source) : UInt16(count, source) {}
    Bitmap16(const Bitmap16&) = default;
    Bitmap16& operator=(const Bitmap16& other) = default;
    using Atom::operator=;
    ~Bitmap16() override = default;

    BOOL SupportsFloatingPoint() const override { return FALSE; }
    void IncDec(int, int) override {}

protected:
    // Makes a bit map and a plain UInt16 with equal contents compare equal from either side.
    const CRuntimeClass* KindClass() const override { return RUNTIME_CLASS(UInt16); }
};
