/*
 * Implements the owning list and its walk cursor. The cursor is a list iterator, so it must be
 * reset before its node is erased; other insertions and removals leave it valid.
 */
#include "projmodel/CCopyList.h"

#include <algorithm>

CCopyList::~CCopyList() { DeleteAll(); }

CCopyList::Position CCopyList::Find(CObject* obj) { return std::find(m_list.begin(), m_list.end(), obj); }

bool CCopyList::Contains(const CObject* obj) const {
    return std::find(m_list.begin(), m_list.end(), obj) != m_list.end();
}

BOOL CCopyList::DeleteItem(CObject* obj) {
    m_cursor.reset();
    auto it = Find(obj);
    if (it == m_list.end()) return 0;
    m_list.erase(it);
    delete obj;
    return 1;
}

void CCopyList::DeleteAll() {
    m_cursor.reset();
    while (!m_list.empty()) {
        CObject* head = m_list.front();
        // The element leaves the list before it is deleted, so its destructor cannot find it
        // there.
        m_list.pop_front();
        delete head;
    }
}

CObject* CCopyList::GetNextItem(CObject* obj) {
    // The cursor also keeps duplicates apart: in A, B, A, C a walk standing on the second A goes
    // on to C, while a search would find the first A and return B.
    if (m_cursor && **m_cursor == obj) {
        auto next = std::next(*m_cursor);
        if (next == m_list.end()) {
            m_cursor.reset();
            return nullptr;
        }
        m_cursor = next;
        return *next;
    }
    auto it = Find(obj);
    if (it == m_list.end()) throw CInvalidArgException();
    auto next = std::next(it);
    if (next == m_list.end()) {
        m_cursor.reset();
        return nullptr;
    }
    m_cursor = next;
    return *next;
}

CObject* CCopyList::GetPrevItem(CObject* obj) {
    m_cursor.reset();
    auto it = Find(obj);
    if (it == m_list.end()) throw CInvalidArgException();
    if (it == m_list.begin()) return nullptr;
    // Leaves the cursor on the returned element, so GetNextItem can continue from it without a
    // search.
    m_cursor = std::prev(it);
    return **m_cursor;
}

CObject* CCopyList::RemoveHead() {
    if (m_list.empty()) throw CInvalidArgException();
    if (m_cursor && *m_cursor == m_list.begin()) m_cursor.reset();
    CObject* obj = m_list.front();
    m_list.pop_front();
    return obj;
}

CObject* CCopyList::RemoveTail() {
    if (m_list.empty()) throw CInvalidArgException();
    if (m_cursor && *m_cursor == std::prev(m_list.end())) m_cursor.reset();
    CObject* obj = m_list.back();
    m_list.pop_back();
    return obj;
}
