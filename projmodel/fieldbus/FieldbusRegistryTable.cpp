/*
 * Reads and writes the value attribute of registry parameters, as byte tables or integers, and
 * binds a map to its registry. A table write first reads the attribute to learn how the registry
 * holds it: a lent array is changed in place, anything else is replaced through SetAttribute.
 * Failures come back as false, except for the depth, which falls back to 5.
 */
#include "projmodel/fieldbus/FieldbusRegistryTable.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/fieldbus/FieldbusTableCodec.h"
#include "registry/VariantInt.h"

#include <array>

namespace fieldbus {

namespace {

// Copies ids up to the first 0 and at most five, so a short address is not read past its ending 0;
// the rest stay 0.
std::array<RegistryIdType, 5> Copy(const RegistryIdType* address) {
    std::array<RegistryIdType, 5> a{};
    for (size_t i = 0; i < a.size() && address[i]; ++i) a[i] = address[i];
    return a;
}

}  // namespace

bool ReadTableBytes(IRegistry* registry, const RegistryIdType* address, CByteArray& bytes) {
    bytes.clear();
    TqlVariant v;
    if (!registry || FAILED(registry->GetAttribute(address, ATTR_cvxValue, v))) return false;
    // A value of neither array type leaves the bytes empty, and the read still succeeds.
    if (v.vt == VT_TQLBYTEARRAY && v.pTqlBytes) bytes = *v.pTqlBytes;
    else if (v.vt == (VT_ARRAY | VT_UI1)) bytes = v.parray;
    return true;
}

bool WriteTableBytes(IRegistry* registry, const RegistryIdType* address, const CByteArray& bytes) {
    TqlVariant v;
    if (!registry || FAILED(registry->GetAttribute(address, ATTR_cvxValue, v))) return false;
    if (v.vt == VT_TQLBYTEARRAY && v.pTqlBytes) {
        *v.pTqlBytes = bytes;  // the registry's own array, edited in place
        return true;
    }
    TqlVariant value;
    value = bytes;
    auto a = Copy(address);
    return SUCCEEDED(registry->SetAttribute(a.data(), ATTR_cvxValue, value));
}

bool ReadRegistryInt(IRegistry* registry, const RegistryIdType* address, int64_t& value) {
    TqlVariant v;
    return registry && SUCCEEDED(registry->GetAttribute(address, ATTR_cvxValue, v)) && VariantToInt64(v, value);
}

bool WriteRegistryInt(IRegistry* registry, const RegistryIdType* address, int value) {
    if (!registry) return false;
    auto a = Copy(address);
    TqlVariant v(value);
    return SUCCEEDED(registry->SetAttribute(a.data(), ATTR_cvxValue, v));
}

bool BindRegistry(IRegistry* registry, IRegistry*& bound, IKor3Variables*& variables) {
    // The held interface is released before anything can fail, so binding a null registry also
    // serves to unbind. The registry pointer itself is stored without taking a reference.
    if (variables) variables->Release();
    variables = nullptr;
    bound = registry;
    if (!registry || FAILED(registry->GetZentarVariables(&variables)) || !variables) {
        variables = nullptr;
        bound = nullptr;
        return false;
    }
    return true;
}

unsigned RegistryDepth(IRegistry* registry) {
    unsigned depth = 0;
    // A depth other than 4 or 5 counts as unreadable too, since the table decoders accept no
    // other.
    if (!registry || FAILED(registry->GetRegistryDepth(depth)) || !IsKnownDepth(depth)) return 5;
    return depth;
}

}  // namespace fieldbus
