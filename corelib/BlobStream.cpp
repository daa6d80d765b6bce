#include "corelib/BlobStream.h"

#include "corelib/CoreMessageBox.h"

#include <cstring>
#include <new>

// Schema 1000: the number stored in archives that hold a BlobStream.
CALDX_IMPLEMENT_SERIAL(BlobStream, TqlStream, 1000)

namespace {
// Bytes read before the array is compacted at all.
constexpr size_t kCompactAt = 4096;
}  // namespace

BlobStream::BlobStream() : m_pArray(new CByteArray), m_bOwnsArray(TRUE) {}

BlobStream::BlobStream(CByteArray* bytes) : m_pArray(bytes), m_bOwnsArray(FALSE) {
    if (!m_pArray) {  // nothing to borrow: work on an array of our own
        m_pArray = new CByteArray;
        m_bOwnsArray = TRUE;
    }
}

BlobStream::~BlobStream() {
    if (m_bOwnsArray) delete m_pArray;
    else Compact();  // the caller's array keeps what was not read
}

CByteArray* BlobStream::GetArray() const {
    Compact();
    return m_pArray;
}

void BlobStream::Compact() const {
    if (m_read == 0) return;
    m_pArray->erase(m_pArray->begin(), m_pArray->begin() + static_cast<std::ptrdiff_t>(m_read));
    m_read = 0;
}

void BlobStream::Consume(size_t n) {
    m_read += n;
    if (m_read == m_pArray->size()) {
        m_pArray->clear();
        m_read = 0;
    } else if (m_read >= kCompactAt && m_read * 2 >= m_pArray->size()) {
        // At least half the array is read: moving the rest costs no more
        // than reading it did.
        Compact();
    }
}

int BlobStream::GetSize() { return static_cast<int>(Unread()); }

BOOL BlobStream::Append(const unsigned char* data, size_t n) {
    if (n == 0) return TRUE;
    try {
        // Appending a part of the array to itself reads from a copy.
        if (data >= m_pArray->data() && data < m_pArray->data() + m_pArray->size()) {
            CByteArray copy(data, data + n);
            m_pArray->insert(m_pArray->end(), copy.begin(), copy.end());
        } else {
            m_pArray->insert(m_pArray->end(), data, data + n);  // everything or nothing
        }
    } catch (const std::bad_alloc&) {
        CoreMessageBox("BlobStream memory exception.", MB_ICONEXCLAMATION);
        return FALSE;
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

BOOL BlobStream::PutUChar(const unsigned char* data, int n) {
    if (n < 0 || (n > 0 && !data)) return FALSE;
    return Append(data, static_cast<size_t>(n));
}

BOOL BlobStream::PutBArray(const CByteArray& bytes) { return Append(bytes.data(), bytes.size()); }

BOOL BlobStream::GetUChar(unsigned char* out, int n) {
    if (n < 0 || static_cast<size_t>(n) > Unread() || (n > 0 && !out)) return FALSE;
    if (n) std::memcpy(out, Front(), static_cast<size_t>(n));
    Consume(static_cast<size_t>(n));
    return TRUE;
}

BOOL BlobStream::PeakUChar(unsigned char* out, int n) {
    if (n < 0 || static_cast<size_t>(n) > Unread() || (n > 0 && !out)) return FALSE;
    if (n) std::memcpy(out, Front(), static_cast<size_t>(n));
    return TRUE;
}

BOOL BlobStream::GetBArray(CByteArray& out, int n) {
    if (&out == m_pArray) return FALSE;
    if (n == -1) {
        Compact();
        out = std::move(*m_pArray);
        m_pArray->clear();
        return TRUE;
    }
    // More than the stream holds: nothing is taken (device data may be short).
    if (n < 0 || static_cast<size_t>(n) > Unread()) return FALSE;
    out.assign(Front(), Front() + n);
    Consume(static_cast<size_t>(n));
    return TRUE;
}

void BlobStream::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(Unread());
        ar.Write(Front(), static_cast<UINT>(Unread()));
    } else {
        DWORD count = 0;
        ar >> count;
        if (count > ar.Remaining()) throw CArchiveException(CArchiveException::endOfFile, ar.GetFileName());
        m_read = 0;
        m_pArray->resize(count);
        ar.ReadExact(m_pArray->data(), count);
    }
}
