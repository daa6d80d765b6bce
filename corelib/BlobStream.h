// A TqlStream over a byte array that it owns or borrows. Archived as a
// 32-bit little-endian byte count followed by the bytes.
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

    CByteArray* GetArray() const { return m_pArray; }

private:
    BOOL Append(const unsigned char* data, size_t n);
    CByteArray* m_pArray;
    BOOL m_bOwnsArray;
};
