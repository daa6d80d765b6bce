/*
 * Issues handles by node serial and resolves them under one mutex. NodeOf reuses its last answer
 * until DescNode::Deaths changes, then asks DescNode again and stores the new answer.
 */
#include "registry/NodeHandleTable.h"

#include "registry/DescNode.h"

int NodeHandleTable::HandleOf(DescNode* node) {
    if (!node) return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_bySerial.find(node->GetSerial());
    if (it != m_bySerial.end()) return it->second;
    int handle = ++m_lastHandle;
    // The entry must be appended in step with m_lastHandle, because NodeOf finds handle n at index
    // n - 1. kUnchecked forces a live check on first use.
    m_byHandle.push_back({node, node->GetSerial(), kUnchecked, false});
    m_bySerial[node->GetSerial()] = handle;
    return handle;
}

DescNode* NodeHandleTable::NodeOf(int handle) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (handle <= 0 || static_cast<size_t>(handle) > m_byHandle.size()) return nullptr;
    // Read before the check: a node that dies after it changes the count.
    const uint64_t deaths = DescNode::Deaths();
    Entry& e = m_byHandle[static_cast<size_t>(handle) - 1];
    if (e.checkedDeaths == deaths) return e.alive ? const_cast<DescNode*>(e.node) : nullptr;
    DescNode* node = DescNode::FromLiveHandle(e.node, e.serial);
    e.checkedDeaths = deaths;
    e.alive = node != nullptr;
    return node;
}
