/*
 * Turns integers, texts and variants into big-endian bytes and back, using the byte primitives
 * that a subclass supplies. A write builds the bytes of a field in a local buffer and appends them
 * in one call. A read goes through Get16 or Get32, which either take the bytes or only look at
 * them. A variant is written by its kind and read by the kind it holds at that moment, so the
 * reader must set the kind before calling Get.
 */
#include "corelib/TqlStream.h"

CALDX_IMPLEMENT_DYNAMIC(TqlStream, CObject)

void TqlStream::Serialize(CArchive&) {}

// Both bytes go out in one PutUChar call, so a failed append cannot leave half a field: 0x1234
// becomes 12 34.
BOOL TqlStream::Put(unsigned short v) {
    unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    return PutUChar(b, 2);
}

// Writes 2 bytes, whereas Get(int&) takes 4. A field written here is read back through a 16-bit
// overload: -1 goes out as FF FF and returns as -1 through short.
BOOL TqlStream::Put(int v) { return Put(static_cast<unsigned short>(v & 0xFFFF)); }

BOOL TqlStream::Put(unsigned int v) {
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    return PutUChar(b, 4);
}

BOOL TqlStream::Put(unsigned long v) { return Put(static_cast<unsigned int>(v)); }

BOOL TqlStream::Put(const char* data, int n) { return PutUChar(reinterpret_cast<const unsigned char*>(data), n); }

BOOL TqlStream::Put(const unsigned char* data, int n) { return PutUChar(data, n); }

BOOL TqlStream::Put(const CByteArray& bytes) { return PutBArray(bytes); }

BOOL TqlStream::Put(const TqlVariant& v) {
    switch (v.vt) {
    case VT_I2:
    case VT_UI2:
        return Put(static_cast<unsigned short>(v.uiVal));
    case VT_BOOL:
        return Put(static_cast<unsigned short>(v.boolVal ? 1 : 0));
    case VT_I4:
    case VT_UI4:
        return Put(static_cast<unsigned int>(v.ulVal));
    case VT_UI1:
        return PutUChar(&v.bVal, 1);
    case VT_BSTR:
        return v.bstrVal.empty() ? TRUE : Put(v.bstrVal.data(), static_cast<int>(v.bstrVal.size()));
    // Other kinds append nothing and still report success, while Get returns FALSE for them.
    default:
        return TRUE;
    }
}

// v is written only after the primitive succeeds, so a short stream leaves it unchanged.
BOOL TqlStream::Get16(uint16_t& v, bool take) {
    unsigned char b[2];
    if (!(take ? GetUChar(b, 2) : PeakUChar(b, 2))) return FALSE;
    v = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return TRUE;
}

BOOL TqlStream::Get32(uint32_t& v, bool take) {
    unsigned char b[4];
    if (!(take ? GetUChar(b, 4) : PeakUChar(b, 4))) return FALSE;
    v = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
        (static_cast<uint32_t>(b[2]) << 8) | b[3];
    return TRUE;
}

#define CALDX_STREAM_READ16(Op, T, take)            \
    BOOL TqlStream::Op(T& v) {                      \
        uint16_t w;                                 \
        if (!Get16(w, take)) return FALSE;          \
        v = static_cast<T>(w);                      \
        return TRUE;                                \
    }
// The cast through a 32-bit type of the same signedness keeps the sign where long has 64 bits: FF
// FF FF FF gives -1 for long and 4294967295 for unsigned long.
#define CALDX_STREAM_READ32(Op, T, take)            \
    BOOL TqlStream::Op(T& v) {                      \
        uint32_t d;                                 \
        if (!Get32(d, take)) return FALSE;          \
        v = static_cast<T>(static_cast<std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>>(d)); \
        return TRUE;                                \
    }

CALDX_STREAM_READ16(Get, short, true)
CALDX_STREAM_READ16(Get, unsigned short, true)
CALDX_STREAM_READ32(Get, int, true)
CALDX_STREAM_READ32(Get, unsigned int, true)
CALDX_STREAM_READ32(Get, long, true)
CALDX_STREAM_READ32(Get, unsigned long, true)
CALDX_STREAM_READ16(Peak, short, false)
CALDX_STREAM_READ16(Peak, unsigned short, false)
CALDX_STREAM_READ32(Peak, int, false)
CALDX_STREAM_READ32(Peak, unsigned int, false)
CALDX_STREAM_READ32(Peak, long, false)
CALDX_STREAM_READ32(Peak, unsigned long, false)

BOOL TqlStream::Peak(unsigned char& v) { return PeakUChar(&v, 1); }

BOOL TqlStream::Get(TqlVariant& v) {
    switch (v.vt) {
    case VT_I2:
    case VT_UI2: {
        uint16_t w;
        if (!Get16(w, true)) return FALSE;
        v.uiVal = w;
        return TRUE;
    }
    case VT_I4:
    case VT_UI4: {
        uint32_t d;
        if (!Get32(d, true)) return FALSE;
        v.ulVal = d;
        return TRUE;
    }
    case VT_BOOL: {
        uint16_t w;
        if (!Get16(w, true)) return FALSE;
        v.boolVal = w ? 1 : 0;
        return TRUE;
    }
    case VT_UI1:
        return GetUChar(&v.bVal, 1);
    // The stream carries no length: a text now holding 5 characters takes 5 bytes, and an empty
    // one takes none and succeeds.
    case VT_BSTR: {
        int n = static_cast<int>(v.bstrVal.size());
        std::string text(static_cast<size_t>(n), '\0');
        if (n > 0 && !GetUChar(reinterpret_cast<unsigned char*>(text.data()), n)) return FALSE;
        v = text.c_str();
        v.bstrVal = text;  // the bytes as they came, zeros included
        return TRUE;
    }
    default:
        return FALSE;
    }
}
