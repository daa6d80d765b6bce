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
    // Each entry keeps the deaths count at which its node was last found
    // alive (or dead): while no node has died since, the answer stands, so
    // the look-up needs no search of every live node.
    static constexpr uint64_t kUnchecked = ~uint64_t{0};
    struct Entry {
        const DescNode* node;
        uint64_t serial;
        uint64_t checkedDeaths = kUnchecked;
        bool alive = false;
    };
    mutable std::mutex m_lock;
    mutable std::vector<Entry> m_byHandle;  // handle n at n - 1: handles are made in order
    std::unordered_map<uint64_t, int> m_bySerial;
    int m_lastHandle = 0;
};
