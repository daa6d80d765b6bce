/*
 * Encodes a top-level object's own node and the object children below it, while instance children
 * go into a first-in, first-out list that the caller drains through PopNextInstance.
 */
#include "registry/EncodeCam.h"

#include "registry/CoRegistry.h"
#include "registry/RegNode.h"

int EncodeCam::EncodeTopLevel(RegNode* node, TqlStream& stream) {
    // A node without an owner has no registry lock to take.
    auto guard = node->GetOwner() ? node->GetOwner()->Lock() : CoRegistry::Guard();
    if (node->GetOwner()) node->GetOwner()->UpdateTableSize(node);
    node->EncodeNode(stream, RID_Create);
    for (const auto& c : node->Children()) {
        auto* child = static_cast<RegNode*>(c.get());
        if (IsInstanceId(child->GetId())) m_instances.push_back(child);
        else if (child->GetFlags() & DESCKIND_OBJECT) child->EncodeObject(stream);
    }
    return 0;
}

RegNode* EncodeCam::PopNextInstance() {
    if (m_instances.empty()) return nullptr;
    RegNode* next = m_instances.front();
    m_instances.pop_front();
    return next;
}
