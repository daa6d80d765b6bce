/*
 * Decides whether a registry value must be masked by reducing a node or an address to ids and
 * passing them to GuardedParameters, which holds the rule. Kept here is the list of value
 * attributes, which Shown combines with the node test.
 */
#include "registry/GuardedValues.h"

#include "trace/GuardedParameters.h"
#include "registry/DescNode.h"

// The registry speaks the datagrams the rule scans.
static_assert(RID_Write == GuardedParameters::kWriteCommand);

namespace {

// Attributes that hold a node's value: korValue, cvxValue and the value texts.
constexpr uint32_t kValueAttributes[] = {0x3011, 0x3017, 0x3031, 0x3037, 0x3051};

}  // namespace

bool GuardedValues::IsGuarded(RegistryIdType objectId, RegistryIdType parameterId) {
    return GuardedParameters::IsGuarded(objectId, parameterId);
}

bool GuardedValues::IsGuarded(const RegistryIdType* address) {
    if (!address) return false;
    // The copy stops at RID_NULL or at MAX_REGISTRY_DEPTH ids, whichever comes first, so a
    // full-depth address needs no terminator.
    uint32_t ids[MAX_REGISTRY_DEPTH] = {};
    size_t n = 0;
    for (; n < MAX_REGISTRY_DEPTH && address[n] != RID_NULL; ++n) ids[n] = address[n];
    return GuardedParameters::IsGuardedAddress(ids, n);
}

bool GuardedValues::IsGuarded(const DescNode* node) {
    // The rule needs an object and parameter pair, so a node without a parent is not guarded.
    return node && node->GetParent() && IsGuarded(node->GetParent()->GetId(), node->GetId());
}

bool GuardedValues::IsGuardedName(const char* dottedName) { return GuardedParameters::IsGuardedName(dottedName); }

bool GuardedValues::IsValueAttribute(uint32_t attributeId) {
    for (uint32_t id : kValueAttributes)
        if (id == attributeId) return true;
    return false;
}

size_t GuardedValues::GuardedDataStart(const uint8_t* bytes, size_t count) {
    return GuardedParameters::GuardedDataStart(bytes, count);
}

std::string GuardedValues::Shown(const DescNode* node, uint32_t attributeId, const std::string& text) {
    return IsValueAttribute(attributeId) && IsGuarded(node) ? std::string(kMask) : text;
}
