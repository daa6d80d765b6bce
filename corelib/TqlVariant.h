// The value type of every registry attribute and of every interface call that
// carries a value. It keeps the kinds (VT_ numbers) of the original's OLE
// variant and its conversion rules, adds the kind VT_TQLBYTEARRAY (200) that
// borrows a caller's byte array, stores booleans as 0/1 and writes its value
// big-endian for the device protocol. Text is held as Windows-1252 bytes;
// the wide-text interfaces convert at the boundary.
#pragma once
#include "platform/comobj.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

using CByteArray = std::vector<BYTE>;

// The borrowed byte array kind of this program.
constexpr VARTYPE VT_TQLBYTEARRAY = 200;

// Currency: a 64-bit count of ten-thousandths, as two 32-bit halves.
union CY {
    struct {
        uint32_t Lo;
        int32_t Hi;
    };
    int64_t int64;
};

// The variant's state (the original's VARIANT): the kind and the value.
// Text and byte safe arrays own their storage; an interface pointer holds
// one reference.
struct TqlVariantValue {
    VARTYPE vt = VT_EMPTY;
    union {
        int8_t cVal;
        uint8_t bVal;
        int16_t iVal;
        uint16_t uiVal;
        int32_t lVal;
        uint32_t ulVal;
        int32_t intVal;
        uint32_t uintVal;
        float fltVal;
        double dblVal;
        double date;
        int16_t boolVal;
        HRESULT scode;
        CY cyVal;
        IUnknown* punkVal;
        CByteArray* pTqlBytes;
    };
    std::string bstrVal;     // VT_BSTR (Windows-1252 bytes)
    CByteArray parray;       // VT_ARRAY | VT_UI1

    TqlVariantValue() : dblVal(0) {}
};

class TqlVariant : public TqlVariantValue {
public:
    TqlVariant();
    TqlVariant(const TqlVariant& other);
    TqlVariant(short v);
    TqlVariant(unsigned short v);
    TqlVariant(int v);
    TqlVariant(unsigned int v);
    TqlVariant(long v);
    TqlVariant(unsigned long v);
    TqlVariant(float v);
    TqlVariant(double v);
    TqlVariant(const char* text);
    TqlVariant(const std::string& text);
    virtual ~TqlVariant();

    virtual void Clear();

    TqlVariant& operator=(const TqlVariant& other);
    TqlVariant& operator=(short v);
    TqlVariant& operator=(unsigned short v);
    TqlVariant& operator=(int v);
    TqlVariant& operator=(unsigned int v);
    TqlVariant& operator=(long v);
    TqlVariant& operator=(unsigned long v);
    TqlVariant& operator=(bool v);
    TqlVariant& operator=(unsigned char v);
    TqlVariant& operator=(float v);
    TqlVariant& operator=(double v);
    TqlVariant& operator=(const char* text);       // null gives an empty text
    TqlVariant& operator=(const std::string& text);
    TqlVariant& operator=(const wchar_t* text);
    TqlVariant& operator=(const CY& v);
    TqlVariant& operator=(IUnknown* unknown);      // adds one reference
    TqlVariant& operator=(const CByteArray& bytes);  // a copy (byte safe array)
    TqlVariant& operator=(CByteArray* bytes);      // borrowed (VT_TQLBYTEARRAY)

    // Conversions; none changes the variant. Failures throw COleException.
    operator short() const;
    operator unsigned short() const;
    operator int() const;
    operator long() const;
    operator unsigned long() const;
    operator unsigned int() const;
    operator float() const;
    operator double() const;
    operator bool() const;
    operator IUnknown*() const;  // one reference for the caller
    operator const wchar_t*() const;
    operator CByteArray*() const;
    // The value as Windows-1252 text (the narrow form of operator const wchar_t*).
    std::string GetText() const;

    int operator==(const TqlVariantValue& other) const;
    int operator!=(const TqlVariantValue& other) const { return !(*this == other); }
    // Two variants compare as values (one exact match, not two equal ones
    // through the base class either way round).
    int operator==(const TqlVariant& other) const { return *this == static_cast<const TqlVariantValue&>(other); }
    int operator!=(const TqlVariant& other) const { return !(*this == other); }

    // Changes this variant to kind type, taking the value from source (or
    // from itself when source is null). Throws COleException on failure.
    void ChangeType(VARTYPE type, const TqlVariantValue* source = nullptr);

    // Bytes that Put appends.
    int GetSize() const;
    // Appends the value most significant byte first. On failure nothing is
    // appended and the result is FALSE.
    BOOL Put(CByteArray& out) const;
    // Copies a byte safe array's bytes into out (empty for other kinds).
    void Get(CByteArray& out) const;

private:
    void AssignFrom(const TqlVariantValue& src);
    mutable std::wstring m_wideCache;
};

// Windows-1252 text to and from wide text (unmappable characters become '?').
std::wstring Cp1252ToWide(const std::string& text);
std::string WideToCp1252(const std::wstring& text);
