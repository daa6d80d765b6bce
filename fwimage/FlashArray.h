// The typed arrays of an image. Elements are held by value and archived by
// their owners element by element (a count, then each element's Serialize).
#pragma once
#include "fwimage/BaseObject.h"

#include <string>
#include <vector>

template <typename T>
class CFlashArray : public std::vector<T> {
public:
    using std::vector<T>::vector;
    virtual ~CFlashArray() = default;

    size_t GetSize() const { return this->size(); }
    void SetSize(size_t n) { this->resize(n); }
    void RemoveAll() { this->clear(); }

    // For each element i a line "ID->i", then the element's own dump lines.
    virtual void Dump(std::vector<std::string>& list) {
        for (size_t i = 0; i < this->size(); ++i) {
            CBaseObject::AddLine(list, "ID->%d", static_cast<int>(i));
            (*this)[i].DumpFile(list);
        }
    }

    // Archives the count and every element.
    void SerializeElements(CArchive& ar, size_t minElementSize, const char* what) {
        if (ar.IsStoring()) {
            ar.WriteCount(this->size());
            for (T& e : *this) e.Serialize(ar);
        } else {
            size_t n = fwimg::ReadBoundedCount(ar, minElementSize, what);
            this->clear();
            this->resize(n);
            for (T& e : *this) e.Serialize(ar);
        }
    }
};
