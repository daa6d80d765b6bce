// A TqlStream over a byte array that it owns or borrows. Archived as a
// 32-bit little-endian byte count followed by the bytes. Reading advances an
// offset; the bytes read leave the array only in large steps (and whenever
// the array is handed out or a borrowing stream ends), so that reading a
// stream of any length in small pieces takes time linear in its length.
#pragma once
#include "corelib/TqlStream.h"

class BlobStream : public TqlStream {
    CALDX_DECLARE_SERIAL(BlobStream)
public:
    // Owns a new empty array.
    BlobStream();
    // Works on the caller's array, which it never frees.
    explicit BlobStream(CByteArray* bytes);
    ~BlobStream() override;
    BlobStream(const BlobStream&) = delete;
    BlobStream& operator=(const BlobStream&) = delete;

    void Serialize(CArchive& ar) override;

    int GetSize() override;
    BOOL PutUChar(const unsigned char* data, int n) override;
    BOOL PutBArray(const CByteArray& bytes) override;
    BOOL GetUChar(unsigned char* out, int n) override;
    BOOL GetBArray(CByteArray& out, int n) override;
    BOOL PeakUChar(unsigned char* out, int n) override;

    // The array holding only the bytes not yet read.
    CByteArray* GetArray() const;

private:
    BOOL Append(const unsigned char* data, size_t n);
    const unsigned char* Front() const { return m_pArray->data() + m_read; }
    size_t Unread() const { return m_pArray->size() - m_read; }
    // Takes n bytes from the front (n <= Unread()).
    void Consume(size_t n);
    // Drops the bytes already read from the array.
    void Compact() const;
    CByteArray* m_pArray;
    BOOL m_bOwnsArray;
    mutable size_t m_read = 0;  // bytes at the front already read
};
