#include "registry/NodeHandleTable.h"

#include "registry/DescNode.h"

int NodeHandleTable::HandleOf(DescNode* node) {
    if (!node) return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_bySerial.find(node->GetSerial());
    if (it != m_bySerial.end()) return it->second;
    int handle = ++m_lastHandle;
    m_byHandle.push_back({node, node->GetSerial()});
    m_bySerial[node->GetSerial()] = handle;
    return handle;
}

DescNode* NodeHandleTable::NodeOf(int handle) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (handle <= 0 || static_cast<size_t>(handle) > m_byHandle.size()) return nullptr;
    const Entry& e = m_byHandle[static_cast<size_t>(handle) - 1];
    return DescNode::FromLiveHandle(e.node, e.serial);
}
