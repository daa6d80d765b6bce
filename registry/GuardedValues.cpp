#include "registry/GuardedValues.h"

#include <strings.h>

#include <cstring>

#include "registry/DescNode.h"
#include "registry/PrivilegedKey.h"

namespace {

struct GuardedParameter {
    RegistryIdType objectId;
    RegistryIdType parameterId;
    const char* name;  // object and parameter name, as the dotted name ends
};

constexpr GuardedParameter kGuarded[] = {
    {PrivilegedKey::kObject, PrivilegedKey::kParameter, "Setup.ModulePrivilegedKey"},
    {0x5166, 0x2516, "EthernetHTTP.EnablePassword"},
    {0x5166, 0x2517, "EthernetHTTP.Password"},
};

// Attributes that hold a node's value: korValue, cvxValue and the value texts.
constexpr uint32_t kValueAttributes[] = {0x3011, 0x3017, 0x3031, 0x3037, 0x3051};

}  // namespace

bool GuardedValues::IsGuarded(RegistryIdType objectId, RegistryIdType parameterId) {
    for (const GuardedParameter& g : kGuarded)
        if (g.objectId == objectId && g.parameterId == parameterId) return true;
    return false;
}

bool GuardedValues::IsGuarded(const RegistryIdType* address) {
    if (!address) return false;
    size_t n = 0;
    while (n < MAX_REGISTRY_DEPTH && address[n] != RID_NULL) ++n;
    return n >= 2 && IsGuarded(address[n - 2], address[n - 1]);
}

bool GuardedValues::IsGuarded(const DescNode* node) {
    return node && node->GetParent() && IsGuarded(node->GetParent()->GetId(), node->GetId());
}

bool GuardedValues::IsGuardedName(const char* dottedName) {
    if (!dottedName) return false;
    const size_t length = std::strlen(dottedName);
    for (const GuardedParameter& g : kGuarded) {
        const size_t n = std::strlen(g.name);
        if (length < n || strcasecmp(dottedName + length - n, g.name) != 0) continue;
        if (length == n || dottedName[length - n - 1] == '.') return true;
    }
    return false;
}

bool GuardedValues::IsValueAttribute(uint32_t attributeId) {
    for (uint32_t id : kValueAttributes)
        if (id == attributeId) return true;
    return false;
}

size_t GuardedValues::GuardedDataStart(const uint8_t* bytes, size_t count) {
    auto word = [bytes](size_t at) { return static_cast<RegistryIdType>(bytes[at] << 8 | bytes[at + 1]); };
    // Every byte offset: a value of odd length before it leaves the words unaligned.
    for (size_t at = 0; bytes && at + 6 <= count; ++at)
        if (word(at + 4) == RID_Write && IsGuarded(word(at), word(at + 2))) return at + 6;
    return std::string::npos;
}

std::string GuardedValues::Shown(const DescNode* node, uint32_t attributeId, const std::string& text) {
    return IsValueAttribute(attributeId) && IsGuarded(node) ? std::string(kMask) : text;
}
