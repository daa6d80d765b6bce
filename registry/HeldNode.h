// A data node named by its place in memory and its serial number, for a wait
// that pumps GUI messages and lets the registry thread run: either may delete
// the node meanwhile (a page edit, DeleteInstance, the thread's selector
// instances), so the wait finds it again after every pump instead of keeping
// a reference.
#pragma once
#include "registry/RegNode.h"

#include <cstdint>

class HeldNode {
public:
    explicit HeldNode(const RegNode& node) : m_handle(&node), m_serial(node.GetSerial()) {}
    // The node while it lives, else null. Call it under the registry lock and
    // use the node only while the lock is held.
    RegNode* Get() const {
        return static_cast<RegNode*>(DescNode::FromLiveHandle(static_cast<const CObject*>(m_handle), m_serial));
    }
    const RegNode* Handle() const { return m_handle; }
    uint64_t Serial() const { return m_serial; }

private:
    const RegNode* m_handle;
    uint64_t m_serial;
};
