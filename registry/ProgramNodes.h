// Reaching the items of a program instance: a child by id and the node's
// own byte array (the stored value itself, so that changing it changes the
// value in place).
#pragma once
#include "corelib/TqlVariant.h"
#include "registry/RegNode.h"

inline RegNode* ChildOf(RegNode* node, RegistryIdType id) {
    return node ? static_cast<RegNode*>(node->FindChild(id)) : nullptr;
}

// The node's stored byte array, or null.
inline CByteArray* BytesOf(RegNode* node) {
    TqlVariant v;
    if (!node || !node->GetAttribute(ATTR_cvxValue, v) || v.vt != VT_TQLBYTEARRAY) return nullptr;
    return v.pTqlBytes;
}
