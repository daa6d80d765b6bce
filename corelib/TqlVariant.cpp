/*
 * Holds one value tagged with its kind, converts it between kinds and writes it as big-endian
 * bytes. The C++ conversion operators return a matching kind directly, and otherwise let a
 * temporary run ChangeType with this value as the source, which leaves the value itself unchanged.
 * ChangeType handles a few special cases and passes the rest to Convert, where numbers go through
 * NumericValue and texts through TextOf; failures arrive as COleException. Interfaces are
 * reference counted, so a held value must be cleared before AssignFrom overwrites it. A
 * VT_TQLBYTEARRAY value only borrows its array, which must outlive it.
 */
#include "corelib/TqlVariant.h"

#include "corelib/COleException.h"
#include "corelib/CoreMessageBox.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// Indexed by the byte minus 0x80, so byte 0x80 gives 0x20AC. Entries equal to their own byte, such
// as 0x81, let that byte survive a trip to wide text and back.
const wchar_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                 0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Must list the same kinds as IntegralValue, which returns 0 for a kind it does not know.
bool IsIntegralKind(VARTYPE vt) {
    switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_BOOL:
        return true;
    default:
        return false;
    }
}

// 64 bits hold both the signed and the unsigned 32-bit range without loss. A boolean gives the
// number it holds, which can be 1 or -1 for true.
int64_t IntegralValue(const TqlVariantValue& v) {
    switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: return v.lVal;
    case VT_INT: return v.intVal;
    case VT_UI4: return v.ulVal;
    case VT_UINT: return v.uintVal;
    case VT_BOOL: return v.boolVal;
    default: return 0;
    }
}

// Round half to even, as the platform's numeric conversions do.
double RoundEven(double x) { return std::nearbyint(x); }

// Leading number of a text with the C runtime's rules (0 when there is none).
double LeadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A whole text as a number: blanks around it allowed, nothing else.
bool ParseNumber(const std::string& text, double& out) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    // An empty or blank text is no number, so it does not count as 0.
    if (!*s) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s, &end);
    if (end == s) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Rejects trailing characters: "12 " is accepted and "12abc" is not.
    if (*end) return false;
    // Only a result too large is an overflow, as with "1e999"; a tiny number that underflows keeps
    // the value near 0 that strtod returned.
    if (errno == ERANGE && std::isinf(out)) throw COleException(DISP_E_OVERFLOW);
    return !std::isnan(out);
}

bool EqualsNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The numeric value of a source for an integral or floating target.
// integral is set when the value is exact as an integer.
double NumericValue(const TqlVariantValue& src, bool& integral, int64_t& ivalue) {
    // While integral stays false, ivalue is not written and the caller must use the returned
    // double. Texts take this path even when they spell a whole number.
    integral = false;
    if (IsIntegralKind(src.vt)) {
        integral = true;
        ivalue = IntegralValue(src);
        return static_cast<double>(ivalue);
    }
    switch (src.vt) {
    case VT_EMPTY:
        integral = true;
        ivalue = 0;
        return 0;
    case VT_R4: return src.fltVal;
    case VT_R8: return src.dblVal;
    case VT_DATE: return src.date;
    // Currency is an integer count of ten-thousandths: 12500 stands for 1.25.
    case VT_CY: return static_cast<double>(src.cyVal.int64) / 10000.0;
    case VT_BSTR: {
        double d = 0;
        std::string t = Trimmed(src.bstrVal);
        // True as text is -1, so it converts to signed kinds and to VT_BOOL, but overflows an
        // unsigned target.
        if (EqualsNoCase(t, "true")) return -1;
        if (EqualsNoCase(t, "false")) return 0;
        if (!ParseNumber(src.bstrVal, d)) throw COleException(DISP_E_TYPEMISMATCH);
        return d;
    }
    default:
        throw COleException(DISP_E_TYPEMISMATCH);
    }
}

// Gives src as an integer within lo to hi, both included, or throws DISP_E_OVERFLOW. Fractions
// round half to even: 2.5 gives 2 and 3.5 gives 4.
int64_t ToIntegral(const TqlVariantValue& src, int64_t lo, int64_t hi) {
    bool integral = false;
    int64_t iv = 0;
    double d = NumericValue(src, integral, iv);
    if (!integral) {
        d = RoundEven(d);
        // The range is tested before the cast, because casting a double that does not fit is
        // undefined. The negated form also catches NaN, for which both comparisons are false.
        if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) throw COleException(DISP_E_OVERFLOW);
        iv = static_cast<int64_t>(d);
    }
    // This is the range check for sources that were integers from the start: 70000 does not fit
    // VT_UI2.
    if (iv < lo || iv > hi) throw COleException(DISP_E_OVERFLOW);
    return iv;
}

// digits counts significant digits, and %G drops trailing zeros and switches to an exponent for
// large values: with 15 digits, 0.1 gives "0.1" and 1e20 gives "1E+20".
std::string FormatDouble(double d, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, d);
    return buf;
}

std::string TextOf(const TqlVariantValue& src) {
    char buf[64];
    switch (src.vt) {
    case VT_EMPTY: return {};
    case VT_BSTR: return src.bstrVal;
    case VT_BOOL: return src.boolVal ? "True" : "False";
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(IntegralValue(src)));
        return buf;
    case VT_R4: return FormatDouble(src.fltVal, 7);
    case VT_R8: return FormatDouble(src.dblVal, 15);
    case VT_DATE: return FormatDouble(src.date, 15);
    case VT_CY: {
        int64_t v = src.cyVal.int64;
        bool neg = v < 0;
        // Adding 1 before negating keeps the smallest int64_t from overflowing; the 1 is added
        // back in unsigned arithmetic.
        uint64_t a = neg ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
        std::string s = std::to_string(a / 10000);
        uint64_t frac = a % 10000;
        // 12500 splits into 1 and 2500, and ".2500" is trimmed to ".25", giving "1.25". The
        // trimming loop ends because a nonzero fraction has a nonzero digit. A whole amount gets
        // no decimal point.
        if (frac) {
            std::snprintf(buf, sizeof buf, ".%04llu", static_cast<unsigned long long>(frac));
            std::string f = buf;
            while (f.back() == '0') f.pop_back();
            s += f;
        }
        return neg ? "-" + s : s;
    }
    default:
        throw COleException(DISP_E_TYPEMISMATCH);
    }
}

void ReleaseValue(TqlVariantValue& v) {
    // The reference must be dropped while vt still names an interface. Because vt ends as
    // VT_EMPTY, a second call releases nothing.
    if ((v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) && v.punkVal) v.punkVal->Release();
    // The text's memory goes too; an empty text in place owns none, and
    // values are cleared far more often than they hold long texts.
    if (v.bstrVal.capacity() > std::string().capacity()) std::string().swap(v.bstrVal);
    else v.bstrVal.clear();
    v.parray.clear();
    v.vt = VT_EMPTY;
    v.dblVal = 0;
}

// The platform conversion of src into a fresh value of kind type.
void Convert(TqlVariantValue& out, const TqlVariantValue& src, VARTYPE type) {
    // out must be a fresh value, since anything it held is overwritten without a release. Its kind
    // is set only once the content is complete, so a throw leaves it VT_EMPTY.
    out.vt = VT_EMPTY;
    out.dblVal = 0;
    if (src.vt == VT_NULL && type != VT_NULL && type != VT_EMPTY) throw COleException(DISP_E_TYPEMISMATCH);
    // Arrays are only copied to the identical kind; there is no conversion between element types
    // or to text.
    if ((src.vt & VT_ARRAY) || type & VT_ARRAY) {
        if (src.vt != type) throw COleException(DISP_E_TYPEMISMATCH);
        out.parray = src.parray;
        out.vt = type;
        return;
    }
    if (src.vt == VT_TQLBYTEARRAY) {
        if (type != VT_BSTR) throw COleException(DISP_E_BADVARTYPE);
        // The borrowed bytes up to the first 0 or the end; the array itself
        // is only read.
        std::string text;
        // A null array pointer gives an empty text. Bytes 41 42 00 43 give "AB".
        if (src.pTqlBytes) {
            const CByteArray& a = *src.pTqlBytes;
            size_t n = 0;
            while (n < a.size() && a[n] != 0) ++n;
            text.assign(reinterpret_cast<const char*>(a.data()), n);
        }
        out.bstrVal = std::move(text);
        out.vt = VT_BSTR;
        return;
    }
    // An error code is not treated as a number or a text, so it converts only to its own kind or
    // is discarded by no target.
    if (src.vt == VT_ERROR && type != VT_ERROR) throw COleException(DISP_E_TYPEMISMATCH);
    switch (type) {
    case VT_EMPTY: break;
    case VT_NULL: break;
    case VT_I1: out.cVal = static_cast<int8_t>(ToIntegral(src, INT8_MIN, INT8_MAX)); break;
    case VT_UI1: out.bVal = static_cast<uint8_t>(ToIntegral(src, 0, UINT8_MAX)); break;
    case VT_I2: out.iVal = static_cast<int16_t>(ToIntegral(src, INT16_MIN, INT16_MAX)); break;
    case VT_UI2: out.uiVal = static_cast<uint16_t>(ToIntegral(src, 0, UINT16_MAX)); break;
    case VT_I4: out.lVal = static_cast<int32_t>(ToIntegral(src, INT32_MIN, INT32_MAX)); break;
    case VT_INT: out.intVal = static_cast<int32_t>(ToIntegral(src, INT32_MIN, INT32_MAX)); break;
    case VT_UI4: out.ulVal = static_cast<uint32_t>(ToIntegral(src, 0, UINT32_MAX)); break;
    case VT_UINT: out.uintVal = static_cast<uint32_t>(ToIntegral(src, 0, UINT32_MAX)); break;
    case VT_BOOL: {
        bool integral = false;
        int64_t iv = 0;
        double d = NumericValue(src, integral, iv);
        // Nothing is rounded here, so 0.5 is true. Conversion stores true as -1, while this
        // class's assignments store 1.
        out.boolVal = (integral ? iv != 0 : d != 0) ? -1 : 0;
        break;
    }
    case VT_R4: {
        bool integral = false;
        int64_t iv = 0;
        double d = NumericValue(src, integral, iv);
        // A finite double beyond the float range throws; infinities and NaN pass through as they
        // are.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) throw COleException(DISP_E_OVERFLOW);
        out.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8:
    case VT_DATE: {
        bool integral = false;
        int64_t iv = 0;
        double d = NumericValue(src, integral, iv);
        if (type == VT_R8) out.dblVal = d; else out.date = d;
        break;
    }
    case VT_CY: {
        bool integral = false;
        int64_t iv = 0;
        double d = NumericValue(src, integral, iv);
        // Scales to ten-thousandths: 1.25 becomes 12500.
        double scaled = RoundEven(d * 10000.0);
        // The limit lies just below 2^63, so the cast that follows stays within int64_t; NaN fails
        // the test too.
        if (!(scaled >= -9.2233720368547e18 && scaled <= 9.2233720368547e18)) throw COleException(DISP_E_OVERFLOW);
        out.cyVal.int64 = static_cast<int64_t>(scaled);
        break;
    }
    case VT_BSTR: out.bstrVal = TextOf(src); break;
    case VT_ERROR:
        if (src.vt != VT_ERROR) throw COleException(DISP_E_TYPEMISMATCH);
        out.scode = src.scode;
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        // An empty value converts to a null interface, not to an error.
        if (src.vt == VT_EMPTY) {
            out.punkVal = nullptr;
        } else if (src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH) {
            out.punkVal = src.punkVal;
            // out gets a reference of its own, which ChangeType then hands to its target.
            if (out.punkVal) out.punkVal->AddRef();
        } else {
            throw COleException(DISP_E_TYPEMISMATCH);
        }
        break;
    default:
        throw COleException(DISP_E_BADVARTYPE);
    }
    out.vt = type;
}

}  // namespace

// Produces exactly one wide character per byte. Only bytes 0x80 to 0x9F need the table; the others
// equal their code points.
std::wstring Cp1252ToWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (unsigned char c : text) out.push_back(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<wchar_t>(c));
    return out;
}

std::string WideToCp1252(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) {
            out.push_back(static_cast<char>(w));
            continue;
        }
        // A character without a Windows-1252 byte becomes '?', so the conversion back to bytes can
        // lose text. 0x20AC is found at index 0 and becomes byte 0x80.
        char c = '?';
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == w) c = static_cast<char>(0x80 + i);
        out.push_back(c);
    }
    return out;
}

// ------------------------------------------------------------ life cycle

TqlVariant::TqlVariant() = default;

// The base part starts out empty, so AssignFrom has nothing to release.
TqlVariant::TqlVariant(const TqlVariant& other) : TqlVariantValue() { AssignFrom(other); }

TqlVariant::TqlVariant(short v) { vt = VT_I2; iVal = v; }
TqlVariant::TqlVariant(unsigned short v) { vt = VT_UI2; uiVal = v; }
TqlVariant::TqlVariant(int v) { vt = VT_I4; lVal = v; }
TqlVariant::TqlVariant(unsigned int v) { vt = VT_UI4; ulVal = v; }
TqlVariant::TqlVariant(long v) { vt = VT_I4; lVal = static_cast<int32_t>(v); }
TqlVariant::TqlVariant(unsigned long v) { vt = VT_UI4; ulVal = static_cast<uint32_t>(v); }
TqlVariant::TqlVariant(float v) { vt = VT_R4; fltVal = v; }
TqlVariant::TqlVariant(double v) { vt = VT_R8; dblVal = v; }
// A null pointer gives an empty text, not an empty kind.
TqlVariant::TqlVariant(const char* text) { vt = VT_BSTR; bstrVal = text ? text : ""; }
// Keeps zero bytes inside the text, unlike assignment from std::string.
TqlVariant::TqlVariant(const std::string& text) { vt = VT_BSTR; bstrVal = text; }

TqlVariant::~TqlVariant() { TqlVariant::Clear(); }

void TqlVariant::Clear() {
    if (vt == VT_TQLBYTEARRAY) vt = VT_EMPTY;  // the array stays its owner's
    ReleaseValue(*this);
}

// Overwrites without releasing, so the caller clears this value first.
void TqlVariant::AssignFrom(const TqlVariantValue& src) {
    if (&src == this) return;
    if (src.vt == VT_TQLBYTEARRAY) {
        vt = VT_TQLBYTEARRAY;
        // Only the pointer is copied; both values now refer to the same array.
        pTqlBytes = src.pTqlBytes;
        return;
    }
    vt = src.vt;
    dblVal = src.dblVal;  // the whole scalar union
    std::memcpy(static_cast<void*>(&cyVal), &src.cyVal, sizeof(CY));
    bstrVal = src.bstrVal;
    parray = src.parray;
    // Each copy holds its own reference and releases it in its own Clear.
    if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && punkVal) punkVal->AddRef();
}

// ------------------------------------------------------------ assignment

TqlVariant& TqlVariant::operator=(const TqlVariant& other) {
    // Without this test, Clear would empty the source before it is copied.
    if (&other == this) return *this;
    auto holdsInterface = [](const TqlVariantValue& v) {
        return (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) && v.punkVal;
    };
    if (!holdsInterface(*this) && !holdsInterface(other)) {
        // Clearing a value without an interface frees nothing the source
        // could live in: no copy on the way.
        Clear();
        AssignFrom(other);
        return *this;
    }
    TqlVariant copy(other);  // taken before clearing, the source may live inside this value
    Clear();
    // This takes a second reference; the one held by copy goes when it leaves scope.
    AssignFrom(copy);
    return *this;
}

TqlVariant& TqlVariant::operator=(short v) { Clear(); vt = VT_I2; iVal = v; return *this; }

// Keeps the kind of a VT_UI2 or VT_BOOL value, so assigning 5 to a boolean stores 1. Other kinds
// are replaced by VT_UI2.
TqlVariant& TqlVariant::operator=(unsigned short v) {
    if (vt == VT_UI2) {
        uiVal = v;
    } else if (vt == VT_BOOL) {
        boolVal = v ? 1 : 0;
    } else {
        Clear();
        vt = VT_UI2;
        uiVal = v;
    }
    return *this;
}

TqlVariant& TqlVariant::operator=(int v) { Clear(); vt = VT_I4; lVal = v; return *this; }
// Stores VT_I4, whereas the constructor from unsigned int makes VT_UI4. 0xFFFFFFFF is held as -1,
// and the unsigned operators return the original bits.
TqlVariant& TqlVariant::operator=(unsigned int v) { Clear(); vt = VT_I4; lVal = static_cast<int32_t>(v); return *this; }
TqlVariant& TqlVariant::operator=(long v) { Clear(); vt = VT_I4; lVal = static_cast<int32_t>(v); return *this; }

// Keeps a VT_BOOL, VT_ERROR or VT_UI4 value in its kind and replaces other kinds by VT_UI4. Only
// the low 32 bits of v are used.
TqlVariant& TqlVariant::operator=(unsigned long v) {
    uint32_t v32 = static_cast<uint32_t>(v);
    if (vt == VT_BOOL) {
        boolVal = v32 ? 1 : 0;
    } else if (vt == VT_ERROR) {
        scode = static_cast<HRESULT>(v32);
    } else if (vt == VT_UI4) {
        ulVal = v32;
    } else {
        Clear();
        vt = VT_UI4;
        ulVal = v32;
    }
    return *this;
}

// A VT_UI2 value stays a 16-bit number holding 1 or 0; other kinds become VT_BOOL.
TqlVariant& TqlVariant::operator=(bool v) {
    if (vt == VT_UI2) {
        uiVal = v ? 1 : 0;
    } else {
        Clear();
        vt = VT_BOOL;
        boolVal = v ? 1 : 0;
    }
    return *this;
}

TqlVariant& TqlVariant::operator=(unsigned char v) { Clear(); vt = VT_UI1; bVal = v; return *this; }
TqlVariant& TqlVariant::operator=(float v) { Clear(); vt = VT_R4; fltVal = v; return *this; }
TqlVariant& TqlVariant::operator=(double v) { Clear(); vt = VT_R8; dblVal = v; return *this; }

TqlVariant& TqlVariant::operator=(const char* text) {
    // Copied before Clear, because text may point into this value's own bstrVal.
    std::string t = text ? text : "";
    Clear();
    vt = VT_BSTR;
    bstrVal = std::move(t);
    return *this;
}

// Passing through c_str ends the text at its first zero byte. Code that needs the zeros must set
// bstrVal directly, as TqlStream::Get does.
TqlVariant& TqlVariant::operator=(const std::string& text) { return *this = text.c_str(); }

TqlVariant& TqlVariant::operator=(const wchar_t* text) { return *this = WideToCp1252(text ? text : L"").c_str(); }

TqlVariant& TqlVariant::operator=(const CY& v) { Clear(); vt = VT_CY; cyVal = v; return *this; }

// The value takes its own reference and the caller keeps the one it had. A null pointer is stored
// as a null VT_UNKNOWN.
TqlVariant& TqlVariant::operator=(IUnknown* unknown) {
    if (unknown) unknown->AddRef();  // before clearing: it may be the value held now
    Clear();
    vt = VT_UNKNOWN;
    punkVal = unknown;
    return *this;
}

TqlVariant& TqlVariant::operator=(const CByteArray& bytes) {
    // The copy comes first because bytes may be this value's own parray, which Clear empties.
    CByteArray copy = bytes;
    Clear();
    vt = VT_ARRAY | VT_UI1;
    parray = std::move(copy);
    return *this;
}

// Borrows the array without copying it, so later changes to the array show through this value.
// Null is allowed and counts as zero bytes in GetSize and Put.
TqlVariant& TqlVariant::operator=(CByteArray* bytes) {
    Clear();
    vt = VT_TQLBYTEARRAY;
    pTqlBytes = bytes;
    return *this;
}

// ------------------------------------------------------------ conversions

TqlVariant::operator short() const {
    if (vt == VT_I2) return iVal;
    TqlVariant t;
    t.ChangeType(VT_I2, this);
    return t.iVal;
}

TqlVariant::operator unsigned short() const {
    if (vt == VT_UI2) return uiVal;
    TqlVariant t;
    t.ChangeType(VT_UI2, this);
    return t.uiVal;
}

TqlVariant::operator int() const {
    if (vt == VT_I4) return lVal;
    // Gives 1 for true even when it is held as -1. The long operator has no such step and returns
    // the number held.
    if (vt == VT_BOOL) return boolVal ? 1 : 0;
    TqlVariant t;
    t.ChangeType(VT_I4, this);
    return t.lVal;
}

TqlVariant::operator long() const {
    if (vt == VT_I4) return lVal;
    TqlVariant t;
    t.ChangeType(VT_I4, this);
    return t.lVal;
}

TqlVariant::operator unsigned long() const {
    if (vt == VT_I4) return static_cast<uint32_t>(lVal);
    // An unsigned 32-bit value is returned as it is: through a signed
    // conversion, values above 0x7FFFFFFF would overflow.
    if (vt == VT_UI4) return ulVal;
    if (vt == VT_UINT) return uintVal;
    TqlVariant t;
    // The signed conversion is tried first so that negative values arrive as their bits: a VT_I2
    // of -1 gives 0xFFFFFFFF. Only an overflow leads to the unsigned attempt, which lets the text
    // "3000000000" through; other errors go to the caller.
    try {
        t.ChangeType(VT_I4, this);
        return static_cast<uint32_t>(t.lVal);
    } catch (const COleException& e) {
        if (e.m_sc != DISP_E_OVERFLOW) throw;
    }
    t.ChangeType(VT_UI4, this);
    return t.ulVal;
}

TqlVariant::operator unsigned int() const {
    if (vt == VT_I4) return static_cast<uint32_t>(lVal);
    TqlVariant t;
    // There is no signed attempt here, so a VT_I2 of -1 throws an overflow.
    t.ChangeType(VT_UI4, this);
    return t.ulVal;
}

TqlVariant::operator float() const {
    if (vt == VT_R4) return fltVal;
    TqlVariant t;
    t.ChangeType(VT_R4, this);
    return t.fltVal;
}

TqlVariant::operator double() const {
    if (vt == VT_R8) return dblVal;
    // ChangeType reads a text leniently for this target, so "12abc" gives 12 and "abc" gives 0.
    TqlVariant t;
    t.ChangeType(VT_R8, this);
    return t.dblVal;
}

TqlVariant::operator bool() const {
    TqlVariant t;
    t.ChangeType(VT_BOOL, this);
    return t.boolVal != 0;
}

// The caller receives a reference of its own and must release it; the result can be null.
TqlVariant::operator IUnknown*() const {
    if (vt == VT_UNKNOWN) {
        if (punkVal) punkVal->AddRef();
        return punkVal;
    }
    TqlVariant t;
    t.ChangeType(VT_UNKNOWN, this);
    IUnknown* p = t.punkVal;
    if (p) p->AddRef();  // the temporary releases its own reference
    return p;
}

TqlVariant::operator const wchar_t*() const {
    // The pointer refers to a cache inside this value and holds until the next such conversion or
    // the end of the value.
    m_wideCache = Cp1252ToWide(GetText());
    return m_wideCache.c_str();
}

// Returns the borrowed pointer without converting; an owned VT_ARRAY value also gives null.
TqlVariant::operator CByteArray*() const { return vt == VT_TQLBYTEARRAY ? pTqlBytes : nullptr; }

std::string TqlVariant::GetText() const {
    if (vt == VT_BSTR) return bstrVal;
    TqlVariant t;
    t.ChangeType(VT_BSTR, this);
    return t.bstrVal;
}

// ------------------------------------------------------------ compare

int TqlVariant::operator==(const TqlVariantValue& other) const {
    if (&other == this) return 1;
    // Values of different kinds are unequal even when the numbers agree: a VT_I2 of 5 does not
    // equal a VT_I4 of 5.
    if (vt != other.vt) return 0;
    switch (vt) {
    case VT_EMPTY: case VT_NULL: return 1;
    case VT_I2: case VT_UI2: return uiVal == other.uiVal;
    // True is held as 1 by this kind's own assignments and by the stream
    // reader, and as -1 by the platform's conversion: both are one value.
    case VT_BOOL: return (boolVal != 0) == (other.boolVal != 0);
    case VT_I4: case VT_ERROR: case VT_UI4: return ulVal == other.ulVal;
    case VT_DISPATCH: case VT_UNKNOWN: return punkVal == other.punkVal;
    case VT_R4: return fltVal == other.fltVal;
    case VT_R8: case VT_DATE: return dblVal == other.dblVal;
    case VT_CY: return cyVal.int64 == other.cyVal.int64;
    case VT_BSTR: return bstrVal == other.bstrVal;
    case VT_UI1: return bVal == other.bVal;
    // Kinds not listed, arrays among them, are equal only to the very same object, through the
    // test at the top.
    default: return 0;
    }
}

// ------------------------------------------------------------ ChangeType

void TqlVariant::ChangeType(VARTYPE type, const TqlVariantValue* source) {
    // A null source converts this value in place.
    const TqlVariantValue& src = source ? *source : *this;
    if (vt == VT_TQLBYTEARRAY) {
        // A value that borrows an array converts only to text; a request for another kind returns
        // with the value unchanged and no exception.
        if (type != VT_BSTR) return;
        // The text is taken from a copy of the bytes: the caller's array is
        // never changed.
        CByteArray* bytes = src.vt == VT_TQLBYTEARRAY ? src.pTqlBytes : pTqlBytes;
        TqlVariantValue borrowed;
        borrowed.vt = VT_TQLBYTEARRAY;
        borrowed.pTqlBytes = bytes;
        TqlVariantValue out;
        Convert(out, borrowed, VT_BSTR);
        Clear();
        vt = VT_BSTR;
        bstrVal = std::move(out.bstrVal);
        return;
    }
    TqlVariantValue out;
    if (src.vt == VT_BSTR && (type == VT_R4 || type == VT_R8)) {
        // Reads a leading number and never rejects the text, whereas the integer targets require
        // the whole text to be numeric.
        double d = LeadingNumber(src.bstrVal);
        out.vt = type;
        if (type == VT_R4) out.fltVal = static_cast<float>(d); else out.dblVal = d;
    } else if (src.vt == VT_R8 && (type == VT_UI2 || type == VT_UI4) && std::trunc(src.dblVal) < 0 &&
               std::isfinite(src.dblVal)) {
        // Negative numbers reach unsigned device parameters as their
        // two's-complement bits (-1.0 becomes 0xFFFF or 0xFFFFFFFF).
        double t = std::trunc(src.dblVal);
        if (t < -2147483648.0) throw COleException(DISP_E_OVERFLOW);
        int32_t bits = static_cast<int32_t>(t);
        out.vt = type;
        // For VT_UI2 only the low 16 bits remain: -70000.0 gives 0xEE90.
        if (type == VT_UI2) out.uiVal = static_cast<uint16_t>(bits); else out.ulVal = static_cast<uint32_t>(bits);
    } else {
        // Convert fills a separate value, so a throw leaves this one as it was, even when it is
        // its own source.
        Convert(out, src, type);
    }
    // Swap the new value in; the old one (with its reference) is released.
    TqlVariant old;
    static_cast<TqlVariantValue&>(old) = static_cast<TqlVariantValue&>(*this);
    static_cast<TqlVariantValue&>(*this) = out;
    bstrVal = std::move(out.bstrVal);
    parray = std::move(out.parray);
    // The release comes last, when this value is already complete. The destructor of old then
    // finds an empty value and releases nothing more.
    old.Clear();
}

// ------------------------------------------------------------ stream form

int TqlVariant::GetSize() const {
    // These sizes must match the number of bytes that Put appends for the same kind; kinds that
    // Put skips count as 0.
    switch (vt) {
    case VT_I2: case VT_BOOL: case VT_UI2: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: return 4;
    case VT_I1: case VT_UI1: return 1;
    case VT_BSTR: return static_cast<int>(bstrVal.size());
    case VT_TQLBYTEARRAY: return pTqlBytes ? static_cast<int>(pTqlBytes->size()) : 0;
    default: return 0;
    }
}

// Appends the value to out, most significant byte first, and keeps what out already holds. It
// returns FALSE only when the insertion fails.
BOOL TqlVariant::Put(CByteArray& out) const {
    BYTE b[4];
    const BYTE* data = b;
    size_t n = 0;
    switch (vt) {
    case VT_I2: case VT_UI2:
        b[0] = static_cast<BYTE>(uiVal >> 8); b[1] = static_cast<BYTE>(uiVal); n = 2;
        break;
    case VT_BOOL:
        // Writes 00 01 for true whether it is held as 1 or -1.
        b[0] = 0; b[1] = boolVal ? 1 : 0; n = 2;
        break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
        // 0x12345678 becomes 12 34 56 78.
        b[0] = static_cast<BYTE>(ulVal >> 24); b[1] = static_cast<BYTE>(ulVal >> 16);
        b[2] = static_cast<BYTE>(ulVal >> 8); b[3] = static_cast<BYTE>(ulVal); n = 4;
        break;
    case VT_I1: case VT_UI1:
        b[0] = bVal; n = 1;
        break;
    case VT_BSTR:
        data = reinterpret_cast<const BYTE*>(bstrVal.data()); n = bstrVal.size();
        break;
    case VT_TQLBYTEARRAY:
        if (pTqlBytes) { data = pTqlBytes->data(); n = pTqlBytes->size(); }
        break;
    default:
        // A kind without a byte form appends nothing and counts as success.
        return TRUE;
    }
    if (n == 0) return TRUE;
    try {
        CByteArray selfCopy;
        if (vt == VT_TQLBYTEARRAY && pTqlBytes == &out) {  // appending an array to itself
            // insert must not read from the vector it is growing, since a reallocation would
            // invalidate data.
            selfCopy = out;
            data = selfCopy.data();
        }
        out.insert(out.end(), data, data + n);  // all bytes or, on failure, none
    } catch (const std::bad_alloc&) {
        // Lack of memory is shown to the user and reported as FALSE, so no exception reaches the
        // caller.
        CoreMessageBox("TqlVariant memory exception!", MB_ICONEXCLAMATION);
        return FALSE;
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

// Hands out a copy of the owned byte array and is not the reverse of Put. For any other kind, a
// borrowed array included, out ends up empty.
void TqlVariant::Get(CByteArray& out) const {
    out.clear();
    if (vt == (VT_ARRAY | VT_UI1)) out = parray;
}
