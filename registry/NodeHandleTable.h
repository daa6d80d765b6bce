// Small integer handles for nodes, as the variables proxy and the history
// hand them out. A handle names one node for good: once that node is deleted
// the handle resolves to null, even when a new node reuses its memory.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

class DescNode;

class NodeHandleTable {
public:
    // The node's handle (from 1 up), made on first request; 0 for null.
    int HandleOf(DescNode* node);
    // The live node of a handle, or null.
    DescNode* NodeOf(int handle) const;

private:
    struct Entry {
        const DescNode* node;
        uint64_t serial;
    };
    mutable std::mutex m_lock;
    std::vector<Entry> m_byHandle;  // handle n at n - 1: handles are made in order
    std::unordered_map<uint64_t, int> m_bySerial;
    int m_lastHandle = 0;
    // The last handle checked, its answer and the deaths count then: one
    // parameter asks for its handle's node several times in a row.
    mutable int m_checkedHandle = 0;
    mutable uint64_t m_checkedDeaths = 0;
    mutable DescNode* m_checkedNode = nullptr;
};
