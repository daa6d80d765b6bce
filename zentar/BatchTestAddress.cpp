/*
 * Turns dotted names into registry id paths and reads attributes by such paths, holding the
 * registry lock for the whole of each call.
 */
#include "zentar/BatchTestAddress.h"

#include "registry/CoRegistry.h"
#include "registry/DescNode.h"
#include "registry/RegNode.h"

#include <algorithm>
#include <vector>

namespace {
// Walks up from the node and leaves out the root, so the root itself gives false. Ids collected as
// 5, 2 are written as 2, 5 and then zeros. On false, out is unchanged.
bool AddressOf(DescNode* node, RegistryIdType* out) {
    if (!node) return false;
    std::vector<RegistryIdType> ids;
    for (DescNode* n = node; n && n->GetParent(); n = n->GetParent()) ids.push_back(n->GetId());
    // The depth limit leaves room for at least one closing zero.
    if (ids.empty() || ids.size() > MAX_REGISTRY_DEPTH) return false;
    std::fill(out, out + MAX_REGISTRY_DEPTH + 1, RegistryIdType{0});
    std::reverse_copy(ids.begin(), ids.end(), out);
    return true;
}
}  // namespace

bool BatchAddress(CoRegistry& reg, const char* dottedName, RegistryIdType* out) {
    auto guard = reg.Lock();
    return AddressOf(reg.GetRegNode(dottedName, -1), out);
}

bool BatchDescAddress(CoRegistry& reg, const char* dottedName, RegistryIdType* out) {
    auto guard = reg.Lock();
    return AddressOf(reg.GetDescNode(dottedName, -1), out);
}

bool BatchDescAttribute(CoRegistry& reg, const RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) {
    auto guard = reg.Lock();
    DescNode* node = reg.GetDescNode(address);
    return node && node->GetAttribute(attribute, value);
}
