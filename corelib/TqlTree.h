// A list-based tree of payload rows: each entry gives its next sibling, its
// first child and its payload; the tree knows its first top-level entry and
// its total entry count. The tree owns its entries.
#pragma once
#include "corelib/TqlArray.h"
#include "corelib/TqlRes.h"

#include <memory>
#include <string>

template <typename T = TqlArray<TqlRes<std::string>>>
class TqlTree {
public:
    class Entry {
    public:
        explicit Entry(const T& payload) : m_data(payload) {}
        Entry* GetNext() const { return m_next.get(); }
        Entry* GetChild() const { return m_child.get(); }
        T& GetData() { return m_data; }
        const T& GetData() const { return m_data; }

    private:
        friend class TqlTree;
        T m_data;
        std::unique_ptr<Entry> m_child;
        std::unique_ptr<Entry> m_next;
    };

    TqlTree() = default;
    TqlTree(const TqlTree&) = delete;
    TqlTree& operator=(const TqlTree&) = delete;
    ~TqlTree() { RemoveAll(); }

    Entry* GetFirst() const { return m_first.get(); }
    UINT GetCount() const { return m_count; }

    // Appends an entry as the last child of parent (null: the top level).
    Entry* Add(Entry* parent, const T& payload) {
        std::unique_ptr<Entry>* slot = parent ? &parent->m_child : &m_first;
        while (*slot) slot = &(*slot)->m_next;
        *slot = std::make_unique<Entry>(payload);
        ++m_count;
        return slot->get();
    }
    void RemoveAll() {
        // Unlinks chains iteratively so that a long sibling list cannot
        // exhaust the stack through nested destructors.
        Unwind(m_first);
        m_count = 0;
    }

private:
    static void Unwind(std::unique_ptr<Entry>& first) {
        while (first) {
            std::unique_ptr<Entry> e = std::move(first);
            first = std::move(e->m_next);
            Unwind(e->m_child);
        }
    }

    std::unique_ptr<Entry> m_first;
    UINT m_count = 0;
};
