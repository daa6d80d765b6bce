// The shared body of the integer atoms: typed element access, fixed-point
// text, scaling and stepping for one element type.
#pragma once
#include "datacell/Atom.h"
#include "datacell/FixedPointText.h"

#include <cstring>
#include <type_traits>

// Passes sizeof(T) to Atom as the element size, so the raw bytes and T stay in step. T must be an
// integer type, since text and stepping go through its unsigned counterpart.
template <typename T>
class AtomOf : public Atom {
public:
    using value_type = T;

    void GetData(T* dest, int count, int start) const { CopyElements(reinterpret_cast<BYTE*>(dest), count, start); }
    // An index outside the array yields 0 instead of failing.
    T GetData(int index) const {
        T v{};
        if (Clamp(1, index) == 1) std::memcpy(&v, ElementAt(index), sizeof(T));
        return v;
    }
    void SetData(const T* source, int count, int start) {
        StoreElements(reinterpret_cast<const BYTE*>(source), count, start);
    }

    std::string GetDataByString(int index, int decimals) const override {
        T v = GetData(index);
        using U = std::make_unsigned_t<T>;
        // For int16_t, -5 is 65531 as unsigned, and 0 - 65531 wraps to the magnitude 5.
        bool negative = std::is_signed_v<T> && v < 0;
        // The magnitude of the most negative value still fits the unsigned type.
        U magnitude = negative ? static_cast<U>(U(0) - static_cast<U>(v)) : static_cast<U>(v);
        return FixedPointText(magnitude, negative, decimals);
    }
    void GetDoubles(double* out, double scale, int count, int start) const override {
        int n = Clamp(count, start);
        // Output is packed from out[0] whatever start is, and entries past the clipped count are
        // not written.
        for (int i = 0; i < n; ++i) out[i] = scale * static_cast<double>(GetData(start + i));
    }
    BOOL SupportsFloatingPoint() const override { return TRUE; }
    BOOL SupportsBool() const override { return FALSE; }
    void IncDec(int steps, int index) override {
        if (Clamp(1, index) != 1) return;
        using U = std::make_unsigned_t<T>;
        U v = static_cast<U>(GetData(index));
        // Unsigned arithmetic gives the wrap without signed overflow: a 16-bit 65535 plus 1
        // becomes 0, and int16_t 32767 plus 1 becomes -32768.
        v = static_cast<U>(v + static_cast<U>(steps));
        // Writing past StoreElements is what keeps the modified flag unchanged.
        std::memcpy(ElementAt(index), &v, sizeof(T));
    }
    BOOL ValidateType(FUNCTION_GROUP group) const override {
        return group == FG_HOLDING_REGISTER || group == FG_INPUT_REGISTER;
    }

protected:
    AtomOf(int count, const T* source) : Atom(count, sizeof(T), source) {}
    AtomOf(const AtomOf&) = default;
    AtomOf& operator=(const AtomOf&) = default;
};
