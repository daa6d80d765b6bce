/*
 * Writes the decimals of one address, on request with nearly the full int range as limits, and
 * ends with an ATTR_NULL write of the same number.
 */
#include "registry/calc/CalcDecimalPlaces.h"

#include <algorithm>

#include "registry/RegistryIds.h"

namespace CalcDecimalPlaces {

void Apply(IRegistry& registry, const RegistryIdType* address, int decimals, bool fullLimits) {
    RegistryIdType path[MAX_REGISTRY_DEPTH];
    // SetAttribute takes a non-const address, hence the copy. It reads MAX_REGISTRY_DEPTH
    // elements, so the caller's array must be that long.
    std::copy(address, address + MAX_REGISTRY_DEPTH, path);
    TqlVariant digits(decimals);
    registry.SetAttribute(path, ATTR_LSBDigits, digits);
    if (fullLimits) {
        TqlVariant min(-2147483647), max(2147483647);
        registry.SetAttribute(path, ATTR_Min, min);
        registry.SetAttribute(path, ATTR_Max, max);
    }
    TqlVariant again(decimals);
    registry.SetAttribute(path, ATTR_NULL, again);
}

}  // namespace CalcDecimalPlaces
