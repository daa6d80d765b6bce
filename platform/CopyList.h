// An owning list of copy items; copying the list clones every item.
#pragma once
#include "platform/CopyItem.h"

#include <list>
#include <memory>

// Since each element is a unique_ptr, an item belongs to one list at a time.
class CopyList : public CObject {
    CALDX_DECLARE_DYNAMIC(CopyList)

public:
    using Items = std::list<std::unique_ptr<CopyItem>>;

    CopyList() = default;
    CopyList(const CopyList& other);
    CopyList& operator=(const CopyList& other);
    ~CopyList() override = default;

    // The item must not be null: copying the list calls NewItem on every element.
    void AddTail(std::unique_ptr<CopyItem> item) { m_items.push_back(std::move(item)); }
    void AddHead(std::unique_ptr<CopyItem> item) { m_items.push_front(std::move(item)); }
    // Hands ownership to the caller; null when the list is empty.
    std::unique_ptr<CopyItem> RemoveHead();
    bool IsEmpty() const { return m_items.empty(); }
    size_t GetCount() const { return m_items.size(); }
    void RemoveAll() { m_items.clear(); }
    Items& GetItems() { return m_items; }
    const Items& GetItems() const { return m_items; }

private:
    Items m_items;
};
