// A list of framework objects that owns its elements and remembers where
// the last step of a walk ended, so that walking it element by element,
// given only the current element, costs one step and not a search. Every
// element this class removes, and every one left when the list goes, is
// deleted; null elements are allowed and skipped when deleting. A user that
// starts a new walk from the head resets the cursor itself.
#pragma once
#include "corelib/COleException.h"
#include "platform/archive.h"

#include <list>
#include <optional>

class CCopyList : public CObject {
public:
    using Position = std::list<CObject*>::iterator;

    CCopyList() = default;
    ~CCopyList() override;
    CCopyList(const CCopyList&) = delete;
    CCopyList& operator=(const CCopyList&) = delete;

    // 0 when obj is not in the list (nothing is deleted); else removes and
    // deletes it, 1. The cursor is reset either way.
    BOOL DeleteItem(CObject* obj);
    void DeleteAll();
    // The element after obj (null after the last); one step when the cursor
    // names obj. Throws CInvalidArgException for an element not in the list.
    CObject* GetNextItem(CObject* obj);
    // The element before obj (null before the first); always searches.
    CObject* GetPrevItem(CObject* obj);
    void ResetCursor() { m_cursor.reset(); }
    bool HasCursor() const { return m_cursor.has_value(); }

    // The plain list operations; they leave the cursor alone, except that a
    // removal of the node the cursor names resets it.
    void AddHead(CObject* obj) { m_list.push_front(obj); }
    void AddTail(CObject* obj) { m_list.push_back(obj); }
    CObject* GetHead() const { return m_list.empty() ? throw CInvalidArgException() : m_list.front(); }
    CObject* GetTail() const { return m_list.empty() ? throw CInvalidArgException() : m_list.back(); }
    // Removes without deleting; the caller owns the element again.
    CObject* RemoveHead();
    CObject* RemoveTail();
    size_t GetCount() const { return m_list.size(); }
    bool IsEmpty() const { return m_list.empty(); }
    bool Contains(const CObject* obj) const;

private:
    Position Find(CObject* obj);
    std::list<CObject*> m_list;
    std::optional<Position> m_cursor;
};
