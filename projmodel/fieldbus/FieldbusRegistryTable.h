// A fieldbus map's table parameter in the registry: a byte array the
// registry lends (its own array, rewritten in place) or, where it does not
// lend it, a value read and written as a copy.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"

#include <cstdint>

class IKor3Variables;
class IRegistry;

namespace fieldbus {

// False when the parameter cannot be read.
bool ReadTableBytes(IRegistry* registry, const RegistryIdType* address, CByteArray& bytes);
bool WriteTableBytes(IRegistry* registry, const RegistryIdType* address, const CByteArray& bytes);
bool ReadRegistryInt(IRegistry* registry, const RegistryIdType* address, int64_t& value);
bool WriteRegistryInt(IRegistry* registry, const RegistryIdType* address, int value);
// Binds a map to a registry and a variables interface of its own (the one
// held before is released); false, with both forgotten, when the registry
// gives none.
bool BindRegistry(IRegistry* registry, IRegistry*& bound, IKor3Variables*& variables);
// The registry's address depth, 4 or 5 (5 when it cannot tell).
unsigned RegistryDepth(IRegistry* registry);

}  // namespace fieldbus
