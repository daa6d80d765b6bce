/*
 * Deep copying and head removal for the owning list; a copy shares no items with its source.
 */
#include "platform/CopyList.h"

CALDX_IMPLEMENT_DYNAMIC(CopyList, CObject)

CopyList::CopyList(const CopyList& other) : CObject(other) { *this = other; }

CopyList& CopyList::operator=(const CopyList& other) {
    if (this == &other) return *this;
    // Built apart, so a throwing NewItem leaves the old contents untouched.
    Items copy;
    for (const auto& item : other.m_items) copy.push_back(item->NewItem());
    m_items = std::move(copy);
    return *this;
}

std::unique_ptr<CopyItem> CopyList::RemoveHead() {
    if (m_items.empty()) return nullptr;
    std::unique_ptr<CopyItem> head = std::move(m_items.front());
    m_items.pop_front();
    return head;
}
