/*
 * Keeps an array of fixed-width elements in one byte vector and builds copying, comparing, tracing
 * and archiving on it. LoadData, Move and assignment write through StoreElements, which clips the
 * range with Clamp and raises the modified flag only when bytes really differ. Reallocate, Swap
 * and the loading half of Serialize write the bytes directly and leave the flag as it was.
 */
#include "datacell/Atom.h"

#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CALDX_IMPLEMENT_DYNAMIC(Atom, CopyItem)

Atom::Atom(int count, int size, const void* source)
    : m_nArraySize(std::max(count, 0)), m_nAtomSize(size),
      m_data(static_cast<size_t>(std::max(count, 0)) * static_cast<size_t>(size), 0) {
    // A non-null source must supply all count x size bytes; with null the elements stay zero, and
    // in both cases the flag starts clear.
    if (source && !m_data.empty()) std::memcpy(m_data.data(), source, m_data.size());
}

// Unlike assignment, copy construction carries the modified flag over.
Atom::Atom(const Atom& other)
    : CopyItem(other), m_nArraySize(other.m_nArraySize), m_nAtomSize(other.m_nAtomSize),
      m_bModified(other.m_bModified), m_data(other.m_data) {}

void Atom::Reallocate(int count) {
    // Uses the current element size, so a caller that changes the size must set it first.
    m_nArraySize = std::max(count, 0);
    m_data.assign(static_cast<size_t>(m_nArraySize) * static_cast<size_t>(m_nAtomSize), 0);
}

int Atom::Clamp(int count, int start) const {
    // A negative start yields 0 instead of being shifted to the front. With 10 elements, start 8
    // and count 5 give 2.
    if (start < 0 || count <= 0 || start >= m_nArraySize) return 0;
    return std::min(count, m_nArraySize - start);
}

std::unique_ptr<CopyItem> Atom::NewItem() const {
    std::unique_ptr<CObject> obj(GetRuntimeClass()->CreateObject());
    std::unique_ptr<Atom> atom(static_cast<Atom*>(obj.release()));
    // Matching the count first keeps the assignment off its size-mismatch path, which would set
    // the flag even for all-zero contents.
    atom->Reallocate(m_nArraySize);
    *atom = *this;
    return atom;
}

Atom& Atom::operator=(const CopyItem& other) {
    if (const auto* atom = dynamic_cast<const Atom*>(&other)) return *this = *atom;
    return *this;
}

Atom& Atom::operator=(const Atom& other) {
    // Without this test, a modified atom assigned to itself would zero its own elements before
    // copying them.
    if (this == &other) return *this;
    if (m_nArraySize != other.m_nArraySize || m_nAtomSize != other.m_nAtomSize) m_bModified = 1;
    // A flag that was already set also leads here; the zeroing does no harm because the store
    // below refills the whole array.
    if (m_bModified) {
        m_nAtomSize = other.m_nAtomSize;
        Reallocate(other.m_nArraySize);
    }
    StoreElements(other.m_data.data(), other.m_nArraySize, 0);
    return *this;
}

bool Atom::operator==(const Atom& other) const {
    // KindClass is asked of this object and the class test of the other, so equal bytes in
    // unrelated classes still compare unequal.
    return other.IsKindOf(KindClass()) && m_nArraySize == other.m_nArraySize &&
           m_nAtomSize == other.m_nAtomSize && m_data == other.m_data;
}

BOOL Atom::IsSameKind(const Atom& other) const {
    return other.IsKindOf(KindClass()) && m_nArraySize == other.m_nArraySize &&
           m_nAtomSize == other.m_nAtomSize;
}

void Atom::StoreElements(const BYTE* source, int count, int start) {
    int n = Clamp(count, start);
    if (n == 0 || !source) return;
    BYTE* dest = ElementAt(start);
    size_t bytes = static_cast<size_t>(n) * m_nAtomSize;
    // Comparing first means that storing the same values again does not count as a modification.
    if (std::memcmp(dest, source, bytes) != 0) {
        m_bModified = 1;
        // The source may overlap this atom's own buffer, which memcpy would not allow.
        std::memmove(dest, source, bytes);
    }
}

void Atom::CopyElements(BYTE* dest, int count, int start) const {
    int n = Clamp(count, start);
    if (n == 0 || !dest) return;
    // Entries of dest beyond the clipped count keep their old contents.
    std::memcpy(dest, ElementAt(start), static_cast<size_t>(n) * m_nAtomSize);
}

void Atom::TqlTraceDump() const {
    tqlTraceDlg::PostMsg("    Atom arraySize= 0x%x", static_cast<unsigned>(m_nArraySize));
    // Two hex digits are shown per byte of width: 2 for size 1, 8 for size 4, otherwise 4.
    const char* format = m_nAtomSize == 1 ? "%.2x " : m_nAtomSize == 4 ? "%.8x " : "%.4x ";
    std::string line;
    for (int i = 0; i < m_nArraySize; ++i) {
        uint32_t v = 0;
        if (m_nAtomSize == 1) v = *ElementAt(i);
        else if (m_nAtomSize == 2) { uint16_t w; std::memcpy(&w, ElementAt(i), 2); v = w; }
        else if (m_nAtomSize == 4) std::memcpy(&v, ElementAt(i), 4);
        char buf[16];
        std::snprintf(buf, sizeof buf, format, v);
        line += buf;
        if ((i + 1) % 26 == 0) {
            tqlTraceDlg::PostMsg("    Atom Data: %s", line.c_str());
            line.clear();
        }
    }
    // Flushes the incomplete last line: 30 elements give one line of 26 and one of 4.
    if (!line.empty()) tqlTraceDlg::PostMsg("    Atom Data: %s", line.c_str());
}

void Atom::Swap(ByteOrder order, int count, int start) {
    if (order != 0 || !IsSwappable()) return;
    int n = Clamp(count, start);
    for (int i = 0; i < n; ++i) {
        BYTE* e = ElementAt(start + i);
        // For a 2-byte element 0x1234 becomes 0x3412; a second call restores it.
        std::reverse(e, e + m_nAtomSize);
    }
}

void Atom::Move(const Atom& source, int count, int start) {
    if (source.m_nAtomSize != m_nAtomSize) return;
    // Both arrays limit the copy: with 10 elements here, 6 in the source, start 4 and count 5, two
    // are copied.
    int n = std::min(Clamp(count, start), source.Clamp(count, start));
    if (n > 0) StoreElements(source.ElementAt(start), n, start);
}

void Atom::LoadData(const BYTE* bytes, int count) { StoreElements(bytes, count, 0); }

void Atom::RetrieveData(BYTE* bytes, int count) const { CopyElements(bytes, count, 0); }

void Atom::GetText(char*, int, int) const {}

void Atom::GetDoubles(double*, double, int, int) const {}

void Atom::IncDec(int, int) {}

void Atom::Serialize(CArchive& ar) {
    CopyItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<WORD>(m_nArraySize) << static_cast<WORD>(m_nAtomSize);
        for (int i = 0; i < m_nArraySize; ++i) {
            if (m_nAtomSize == 1) ar << *ElementAt(i);
            else if (m_nAtomSize == 2) { WORD w; std::memcpy(&w, ElementAt(i), 2); ar << w; }
            else { DWORD d; std::memcpy(&d, ElementAt(i), 4); ar << d; }
        }
        return;
    }
    WORD count = 0, size = 0;
    ar >> count >> size;
    // Archives below this revision hold one more word here; it must be consumed or the elements
    // would be read out of step.
    if (GetSerializeRev() < 1002) {
        WORD skipped;
        ar >> skipped;
    }
    // The element width is the class's own; the stored size only says it again.
    Reallocate(count);
    for (int i = 0; i < m_nArraySize; ++i) {
        if (m_nAtomSize == 1) ar >> *ElementAt(i);
        else if (m_nAtomSize == 2) { WORD w; ar >> w; std::memcpy(ElementAt(i), &w, 2); }
        else { DWORD d; ar >> d; std::memcpy(ElementAt(i), &d, 4); }
    }
}
