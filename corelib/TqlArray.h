// A growable array with the operations of the original's typed array and
// assignment from another array (resized to the source, then assigned
// element by element). An index outside the array throws
// CInvalidArgException.
#pragma once
#include "corelib/COleException.h"
#include "platform/wintypes.h"

#include <vector>

// Elements live in a std::vector behind signed int indexes. Indexed reads and writes go through
// Check, while SetAtGrow and InsertAt accept positions past the end and fill the gap with
// default-built elements. A call that changes the size can move the storage, so references and
// GetData pointers must not be kept across it.
template <typename T>
class TqlArray {
public:
    TqlArray() = default;
    TqlArray(const TqlArray& other) { *this = other; }
    virtual ~TqlArray() = default;

    // SetSize keeps the elements that already exist, so T's own assignment runs on them instead of
    // a fresh construction. Self-assignment returns early.
    TqlArray& operator=(const TqlArray& other) {
        if (&other == this) return *this;
        SetSize(other.GetSize());
        for (INT_PTR i = 0; i < other.GetSize(); ++i) m_data[static_cast<size_t>(i)] = other.m_data[static_cast<size_t>(i)];
        return *this;
    }

    using INT_PTR = int;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    // An empty array gives -1, so a loop up to and including this bound does not run.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_data.empty(); }

    // New elements are default-constructed; growBy is kept for the caller.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
        // A negative size must be stopped before the cast to size_t, which would turn it into a
        // huge number.
        if (newSize < 0) throw CInvalidArgException();
        if (growBy >= 0) m_growBy = growBy;
        m_data.resize(static_cast<size_t>(newSize));
    }

    const T& GetAt(INT_PTR i) const { return m_data[Check(i)]; }
    T& ElementAt(INT_PTR i) { return m_data[Check(i)]; }
    void SetAt(INT_PTR i, const T& v) { m_data[Check(i)] = v; }
    void SetAtGrow(INT_PTR i, const T& v) {
        if (i < 0) throw CInvalidArgException();
        if (i >= GetSize()) SetSize(i + 1);
        m_data[static_cast<size_t>(i)] = v;
    }
    T& operator[](INT_PTR i) { return ElementAt(i); }
    const T& operator[](INT_PTR i) const { return GetAt(i); }
    T* GetData() { return m_data.data(); }
    const T* GetData() const { return m_data.data(); }

    INT_PTR Add(const T& v) {
        m_data.push_back(v);
        return GetSize() - 1;
    }
    // Returns the index of the first appended element, which equals the old size.
    INT_PTR Append(const TqlArray& src) {
        INT_PTR old = GetSize();
        std::vector<T> copy = src.m_data;  // the source may be this array
        m_data.insert(m_data.end(), copy.begin(), copy.end());
        return old;
    }
    void Copy(const TqlArray& src) { *this = src; }
    void InsertAt(INT_PTR i, const T& v, INT_PTR count = 1) {
        if (i < 0 || count < 0) throw CInvalidArgException();
        // With 2 elements, InsertAt(5, v) first grows the array to 5, then inserts at the end:
        // size 6, with elements 2 to 4 default-built.
        if (i > GetSize()) SetSize(i);
        T copy = v;
        m_data.insert(m_data.begin() + i, static_cast<size_t>(count), copy);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        // Removing zero elements at i == GetSize() is allowed; a range that runs past the end
        // throws and removes nothing.
        if (i < 0 || count < 0 || i + count > GetSize()) throw CInvalidArgException();
        m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
    }
    void RemoveAll() { m_data.clear(); }
    void FreeExtra() { m_data.shrink_to_fit(); }

private:
    size_t Check(INT_PTR i) const {
        if (i < 0 || i >= GetSize()) throw CInvalidArgException();
        return static_cast<size_t>(i);
    }
    std::vector<T> m_data;
    INT_PTR m_growBy = 0;
};
