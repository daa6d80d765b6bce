// Copyable base object of the data atoms and of the communications server's
// request items: a virtual clone and a virtual assignment from any copy item.
#pragma once
#include "platform/archive.h"

#include <memory>

class CopyItem : public CObject {
    CALDX_DECLARE_DYNAMIC(CopyItem)

public:
    CopyItem() = default;
    CopyItem(const CopyItem&) = default;
    ~CopyItem() override = default;

    // A new object of the same class holding the same contents.
    virtual std::unique_ptr<CopyItem> NewItem() const = 0;
    // Takes the contents of another item; classes accept only their own kind
    // and leave the target unchanged for any other.
    virtual CopyItem& operator=(const CopyItem& other) = 0;
    // The copy-item part of an archived object holds nothing of its own.
    void Serialize(CArchive& ar) override;
};

// Clones an item as its own static type (the clone of a T is a T).
template <typename T>
std::unique_ptr<T> CloneItem(const T& item) {
    std::unique_ptr<CopyItem> c = item.NewItem();
    return std::unique_ptr<T>(static_cast<T*>(c.release()));
}
