// An intrusive tree node that is its own payload: TqlNode<T> derives from T
// and carries four plain links (parent, child, next, prev). Siblings form a
// doubly linked chain ending in null at both ends. A parent's child link may
// designate any member of its child chain, so every walk over children
// starts at FindHead() of the child link.
//
// A node owns its children: deleting a node detaches it and deletes its whole
// subtree through the virtual destructor. Siblings do not own each other.
//
// The one instantiation used for model trees is TqlNode<> over a row of
// display columns (column 0 is the caption), which the tree list shows.
// Header-only: the one definition lives here, for the tree list below the
// user-application deliverable as for the model trees above it.
#pragma once
#include "corelib/TqlArray.h"
#include "corelib/TqlRes.h"
#include "platform/wintypes.h"

#include <string>

template <typename T = TqlArray<TqlRes<std::string>>>
class TqlNode : public T {
public:
    TqlNode() = default;
    explicit TqlNode(const T& payload) : T(payload) {}
    TqlNode(const TqlNode&) = delete;
    TqlNode& operator=(const TqlNode&) = delete;
    // Copies the payload only; the links stay as they are.
    TqlNode& operator=(const T& payload) {
        T::operator=(payload);
        return *this;
    }
    ~TqlNode() override {
        Detach();
        while (m_child) delete m_child;  // each deletion detaches the child and moves the link on
    }

    TqlNode* GetParent() const { return m_parent; }
    TqlNode* GetChild() const { return m_child; }
    TqlNode* GetNext() const { return m_next; }
    TqlNode* GetPrev() const { return m_prev; }
    // Each sets one link and returns its old value; no other node is touched.
    TqlNode* SetParent(TqlNode* n) { return Swap(m_parent, n); }
    TqlNode* SetChild(TqlNode* n) { return Swap(m_child, n); }
    TqlNode* SetNext(TqlNode* n) { return Swap(m_next, n); }
    TqlNode* SetPrev(TqlNode* n) { return Swap(m_prev, n); }

    BOOL HasChildren() const { return m_child ? 1 : 0; }
    TqlNode* FindHead() {
        TqlNode* n = this;
        while (n->m_prev) n = n->m_prev;
        return n;
    }
    TqlNode* FindTail() {
        TqlNode* n = this;
        while (n->m_next) n = n->m_next;
        return n;
    }
    UINT CountChildren() const {
        UINT count = 0;
        for (TqlNode* n = m_child ? m_child->FindHead() : nullptr; n; n = n->m_next) ++count;
        return count;
    }
    // Adds this node, every following sibling and everything below them;
    // preceding siblings are not counted.
    void CountAllNodes(UINT& count) {
        for (TqlNode* n = this; n; n = n->m_next) {
            ++count;
            if (n->m_child) n->m_child->FindHead()->CountAllNodes(count);
        }
    }

    // Appends the whole chain that x belongs to as the last children.
    void AddChild(TqlNode* x) {
        if (!x) return;
        if (m_child) {
            m_child->FindTail()->InsertAfter(x);
            return;
        }
        TqlNode* head = x->FindHead();
        for (TqlNode* n = head; n; n = n->m_next) n->m_parent = this;
        m_child = head;
    }
    // Splice the whole chain that x belongs to next to this node, reparented
    // to this node's parent. The parent's child link is not changed.
    void InsertAfter(TqlNode* x) {
        if (!x) return;
        TqlNode* head = Reparent(x);
        TqlNode* tail = x->FindTail();
        TqlNode* oldNext = m_next;
        head->m_prev = this;
        tail->m_next = oldNext;
        if (oldNext) oldNext->m_prev = tail;
        m_next = head;
    }
    void InsertBefore(TqlNode* x) {
        if (!x) return;
        TqlNode* head = Reparent(x);
        TqlNode* tail = x->FindTail();
        TqlNode* oldPrev = m_prev;
        head->m_prev = oldPrev;
        tail->m_next = this;
        if (oldPrev) oldPrev->m_next = head;
        m_prev = tail;
    }
    // Unlinks this node from its parent and siblings; its children stay.
    TqlNode* Detach() {
        if (m_next) m_next->m_prev = m_prev;
        if (m_prev) m_prev->m_next = m_next;
        if (m_parent && m_parent->m_child == this) m_parent->m_child = m_prev ? m_prev : m_next;
        m_parent = m_next = m_prev = nullptr;
        return this;
    }
    void DeleteMeAndMySiblings() {
        while (m_prev) delete m_prev;
        while (m_next) delete m_next;
        delete this;
    }
    // Deletes every sibling and every child; this node stays.
    void Purge() {
        while (m_prev) delete m_prev;
        while (m_next) delete m_next;
        while (m_child) delete m_child;
    }

    // Insertion sort of the chain that holds node, and of every chain below
    // it, by the text of display column 0 (plain character-code compare).
    // A node whose text equals an earlier one's moves in front of it, so a
    // run of equal texts comes out reversed. The receiver only recurses; a
    // node without columns throws CInvalidArgException.
    void SortNodeAndSiblings(TqlNode* node) {
        if (!node) return;
        TqlNode* first = node->FindHead();
        TqlNode* current = first;
        SortNodeAndSiblings(first->m_child);
        while (TqlNode* candidate = current->m_next) {
            const auto& key = Caption(candidate);
            TqlNode* stop = candidate->m_prev;
            bool passed = false;
            while (stop && Caption(stop) >= key) {
                passed = true;
                stop = stop->m_prev;
            }
            SortNodeAndSiblings(candidate->m_child);
            if (!passed) {
                current = candidate;
                continue;
            }
            candidate->Detach();  // a parent's link that named it moves to its prev
            if (stop) {
                stop->InsertAfter(candidate);
            } else {
                first->InsertBefore(candidate);
                first = candidate;
            }
        }
    }

private:
    static const auto& Caption(TqlNode* n) { return n->ElementAt(0).GetValue(); }
    static TqlNode* Swap(TqlNode*& link, TqlNode* n) {
        TqlNode* old = link;
        link = n;
        return old;
    }
    TqlNode* Reparent(TqlNode* x) {
        TqlNode* head = x->FindHead();
        for (TqlNode* n = head; n; n = n->m_next) n->m_parent = m_parent;
        return head;
    }

    TqlNode* m_parent = nullptr;
    TqlNode* m_child = nullptr;
    TqlNode* m_next = nullptr;
    TqlNode* m_prev = nullptr;
};
