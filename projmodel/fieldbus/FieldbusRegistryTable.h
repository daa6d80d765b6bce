// A fieldbus map's table parameter in the registry: a byte array the
// registry lends (its own array, rewritten in place) or, where it does not
// lend it, a value read and written as a copy.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"

#include <cstdint>

class IRegistry;

namespace fieldbus {

// False when the parameter cannot be read.
bool ReadTableBytes(IRegistry* registry, const RegistryIdType* address, CByteArray& bytes);
bool WriteTableBytes(IRegistry* registry, const RegistryIdType* address, const CByteArray& bytes);
bool ReadRegistryInt(IRegistry* registry, const RegistryIdType* address, int64_t& value);
bool WriteRegistryInt(IRegistry* registry, const RegistryIdType* address, int value);

}  // namespace fieldbus
