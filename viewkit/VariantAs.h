// Reading a variant as a number for display. The variant throws
// COleException (not a std::exception) when a value does not fit the type,
// and an exception must never leave a control's message handler: it would
// unwind through the message loop.
#pragma once
#include "corelib/COleException.h"
#include "corelib/TqlVariant.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

// The value as T, or nothing when it cannot be one.
template <typename T>
std::optional<T> VariantAs(const TqlVariant& v) {
    try {
        return static_cast<T>(v);
    } catch (const COleException&) {
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The value as an integer of type T, held at T's ends when it lies beyond
// them; 0 when it is no number at all.
template <typename T>
T VariantSaturated(const TqlVariant& v) {
    if (std::optional<T> exact = VariantAs<T>(v)) return *exact;
    std::optional<double> d = VariantAs<double>(v);
    if (!d || std::isnan(*d)) return 0;
    return static_cast<T>(std::clamp(*d, static_cast<double>(std::numeric_limits<T>::min()),
                                     static_cast<double>(std::numeric_limits<T>::max())));
}
