#include "registry/NodeHandleTable.h"

#include "registry/DescNode.h"

int NodeHandleTable::HandleOf(DescNode* node) {
    if (!node) return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_bySerial.find(node->GetSerial());
    if (it != m_bySerial.end()) return it->second;
    int handle = ++m_lastHandle;
    m_byHandle[handle] = {node, node->GetSerial()};
    m_bySerial[node->GetSerial()] = handle;
    return handle;
}

DescNode* NodeHandleTable::NodeOf(int handle) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_byHandle.find(handle);
    if (it == m_byHandle.end()) return nullptr;
    return DescNode::FromLiveHandle(it->second.node, it->second.serial);
}
