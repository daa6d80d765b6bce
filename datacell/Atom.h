// A small typed array of register values: the data that a request of the
// communications server carries to or from a device. Every atom knows its
// element count and size, whether its contents changed since the modified
// flag was last cleared, and how to copy, compare, show, scale, byte-swap and
// archive its elements. The elements are kept as raw bytes in host order;
// the concrete classes give them their type.
#pragma once
#include "datacell/AtomTypes.h"
#include "platform/CopyItem.h"

#include <cstdint>
#include <string>
#include <vector>

class Atom : public CopyItem {
    CALDX_DECLARE_DYNAMIC(Atom)

public:
    ~Atom() override = default;

    // A new atom of the same class and count, filled by assignment from this
    // one (so it is modified when any element is not zero).
    std::unique_ptr<CopyItem> NewItem() const override;
    // Copy-item assignment: the same as the assignment from an atom; an item
    // that is no atom leaves this one unchanged.
    Atom& operator=(const CopyItem& other) override;
    // True when other is of this class (or derived), with the same count,
    // element size and elements.
    virtual bool operator==(const Atom& other) const;
    bool operator!=(const Atom& other) const { return !(*this == other); }
    // Takes the other's count and size (then the modified flag is set) and
    // every element; the modified flag is set when an element differs. The
    // other's modified flag is not copied.
    virtual Atom& operator=(const Atom& other);
    virtual BOOL IsSameKind(const Atom& other) const;
    virtual void Dump() const {}
    // Count and elements to the trace window, 26 elements a line.
    virtual void TqlTraceDump() const;
    // order 0 reverses the bytes of elements start..start+count-1.
    virtual void Swap(ByteOrder order, int count, int start);
    // Copies source elements start..start+count-1 into the same positions.
    virtual void Move(const Atom& source, int count, int start);
    // Stores count elements read from bytes at start 0.
    virtual void LoadData(const BYTE* bytes, int count);
    // Copies the first count elements into bytes.
    virtual void RetrieveData(BYTE* bytes, int count) const;
    // The text of one element; decimals places a fixed point.
    virtual std::string GetDataByString(int index, int decimals) const = 0;
    virtual void GetText(char* dest, int count, int start) const;
    virtual void GetDoubles(double* out, double scale, int count, int start) const;
    virtual BOOL SupportsFloatingPoint() const = 0;
    virtual BOOL SupportsBool() const = 0;
    // Adds steps to one element, wrapping at the type's range; the modified
    // flag is left alone.
    virtual void IncDec(int steps, int index);
    virtual BOOL ValidateType(FUNCTION_GROUP group) const = 0;
    void Serialize(CArchive& ar) override;

    int IsModified() const { return m_bModified; }
    void SetModified() { m_bModified = 1; }
    void ClearModified() { m_bModified = 0; }
    int GetArraySize() const { return m_nArraySize; }
    int GetAtomSize() const { return m_nAtomSize; }

    // Raw element bytes in host order (count x size bytes).
    const BYTE* RawData() const { return m_data.data(); }

protected:
    Atom(int count, int size, const void* source);
    Atom(const Atom& other);

    // Stores raw elements (host order) at start; sets the modified flag when
    // one differs.
    void StoreElements(const BYTE* source, int count, int start);
    void CopyElements(BYTE* dest, int count, int start) const;
    BYTE* ElementAt(int index) { return m_data.data() + static_cast<size_t>(index) * m_nAtomSize; }
    const BYTE* ElementAt(int index) const { return m_data.data() + static_cast<size_t>(index) * m_nAtomSize; }
    // The class whose objects (and their derived ones) compare with this
    // one; a bit map compares as its plain base does.
    virtual const CRuntimeClass* KindClass() const { return GetRuntimeClass(); }
    // Whether Swap reverses this class's elements (not for bits and bytes).
    virtual bool IsSwappable() const { return m_nAtomSize > 1; }
    // Replaces the elements by count zeroed ones without touching the flag.
    void Reallocate(int count);
    // Number of elements of start..start+count-1 that lie inside the array.
    int Clamp(int count, int start) const;

private:
    int32_t m_nArraySize;
    int32_t m_nAtomSize;
    int32_t m_bModified = 0;
    std::vector<BYTE> m_data;
};
