// The program's big-endian byte stream: values are appended at the end and
// taken from the front, most significant byte first. A subclass supplies the
// six primitives. An append either appends everything or nothing and says
// which, so that no half-built packet is handed on.
#pragma once
#include "corelib/TqlVariant.h"
#include "platform/archive.h"

class TqlStream : public CObject {
    CALDX_DECLARE_DYNAMIC(TqlStream)
public:
    ~TqlStream() override = default;
    void Serialize(CArchive& ar) override;

    // Bytes available to read.
    virtual int GetSize() = 0;
    // Append n bytes / an array: TRUE when everything was appended; on
    // failure nothing was appended.
    virtual BOOL PutUChar(const unsigned char* data, int n) = 0;
    virtual BOOL PutBArray(const CByteArray& bytes) = 0;
    // Take n bytes from the front: FALSE (nothing taken) when fewer wait.
    virtual BOOL GetUChar(unsigned char* out, int n) = 0;
    // Take n bytes into out; n = -1 takes all. FALSE (nothing taken) when
    // fewer than n wait.
    virtual BOOL GetBArray(CByteArray& out, int n) = 0;
    // Copy n bytes from the front without taking them.
    virtual BOOL PeakUChar(unsigned char* out, int n) = 0;

    // 16-bit fields: the low 16 bits of v (device words are 16 bits wide).
    BOOL Put(unsigned short v);
    BOOL Put(int v);
    // 32-bit fields.
    BOOL Put(unsigned int v);
    BOOL Put(unsigned long v);
    BOOL Put(const char* data, int n);
    BOOL Put(const unsigned char* data, int n);
    BOOL Put(const CByteArray& bytes);
    // By kind: VT_I2, VT_UI2 and VT_BOOL 2 bytes; VT_I4 and VT_UI4 4 bytes
    // (the width Get reads back); VT_UI1 1 byte; VT_BSTR its characters.
    BOOL Put(const TqlVariant& v);

    BOOL Get(short& v);
    BOOL Get(unsigned short& v);
    BOOL Get(int& v);
    BOOL Get(unsigned int& v);
    BOOL Get(long& v);
    BOOL Get(unsigned long& v);
    BOOL Get(unsigned char* out, int n) { return GetUChar(out, n); }
    BOOL Get(CByteArray& out, int n) { return GetBArray(out, n); }
    // Reads by v's current kind (a text takes as many bytes as it holds now).
    BOOL Get(TqlVariant& v);

    BOOL Peak(short& v);
    BOOL Peak(unsigned short& v);
    BOOL Peak(int& v);
    BOOL Peak(unsigned int& v);
    BOOL Peak(long& v);
    BOOL Peak(unsigned long& v);
    BOOL Peak(unsigned char& v);

    TqlStream& operator<<(unsigned short v) { Put(v); return *this; }
    TqlStream& operator<<(int v) { Put(v); return *this; }
    TqlStream& operator<<(unsigned int v) { Put(v); return *this; }
    TqlStream& operator<<(CByteArray& bytes) { Put(bytes); return *this; }
    TqlStream& operator>>(short& v) { Get(v); return *this; }
    TqlStream& operator>>(unsigned short& v) { Get(v); return *this; }
    TqlStream& operator>>(int& v) { Get(v); return *this; }
    TqlStream& operator>>(unsigned int& v) { Get(v); return *this; }
    TqlStream& operator>>(CByteArray& bytes) { GetBArray(bytes, -1); return *this; }

private:
    BOOL Get16(uint16_t& v, bool take);
    BOOL Get32(uint32_t& v, bool take);
};
