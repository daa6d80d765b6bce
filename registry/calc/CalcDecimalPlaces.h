// Giving a parameter decimal places by address: the decimals (and, where
// asked, the full 32-bit limits), then a set of attribute 0 with the same
// value, which stores nothing but makes the node tell all its subscribers
// to read the value again with its new decimals.
#pragma once
#include "corelib/IRegistry.h"

namespace CalcDecimalPlaces {

void Apply(IRegistry& registry, const RegistryIdType* address, int decimals, bool fullLimits);

}  // namespace CalcDecimalPlaces
