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
    // Read before the check: a node that dies after it changes the count.
    const uint64_t deaths = DescNode::Deaths();
    if (handle == m_checkedHandle && deaths == m_checkedDeaths) return m_checkedNode;
    const Entry& e = m_byHandle[static_cast<size_t>(handle) - 1];
    DescNode* node = DescNode::FromLiveHandle(e.node, e.serial);
    m_checkedHandle = handle;
    m_checkedDeaths = deaths;
    m_checkedNode = node;
    return node;
}
