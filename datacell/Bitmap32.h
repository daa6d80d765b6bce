// Unsigned 32-bit values used as bit maps: no scaling, no stepping.
#pragma once
#include "datacell/UInt32.h"

// Keeps UInt32's storage, text and byte swapping but turns stepping into a no-op.
class Bitmap32 : public UInt32 {
    CALDX_DECLARE_SERIAL(Bitmap32)

public:
    Bitmap32() : Bitmap32(1, nullptr) {}
    Bitmap32(int count, const uint32_t* source) : UInt32(count, source) {}
    Bitmap32(const Bitmap32&) = default;
    Bitmap32& operator=(const Bitmap32& other) = default;
    using Atom::operator=;
    ~Bitmap32() override = default;

    BOOL SupportsFloatingPoint() const override { return FALSE; }
    void IncDec(int, int) override {}

protected:
    // Makes a bit map and a plain UInt32 with equal contents compare equal from either side.
    const CRuntimeClass* KindClass() const override { return RUNTIME_CLASS(UInt32); }
};
