// The small part of the component-object model that the system's interfaces
// use: interface and class identifiers, the counted base interface, the
// dispatch base interface, a self-managing variant and the opaque list
// position. Strings that cross a component interface are UTF-8
// std::string values (the platform's wide strings).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include "platform/wintypes.h"
#include "platform/codepage.h"

#include "platform/com.h"

using CLSID = GUID;
using REFCLSID = const CLSID&;

// Opaque iteration position of the framework's lists.
typedef struct __POSITION* POSITION;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = 0x17;

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = static_cast<HRESULT>(0x8002801Du);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802Bu);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);

#ifndef CALDX_IID_IUNKNOWN_DEFINED
#define CALDX_IID_IUNKNOWN_DEFINED
constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
#endif
constexpr GUID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

using DISPID = int32_t;
using LCID = uint32_t;
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

class _variant_t;
struct DISPPARAMS;
struct EXCEPINFO {
  WORD wCode = 0;
  std::string bstrSource;
  std::string bstrDescription;
  HRESULT scode = 0;
};

// Description of one dispatch interface: member names and invocation.
struct ITypeInfo : IUnknown {
  virtual HRESULT GetIDsOfNames(const std::string* names, UINT count, DISPID* ids) = 0;
  virtual HRESULT Invoke(void* instance, DISPID id, WORD flags, DISPPARAMS* params, _variant_t* result,
                         EXCEPINFO* excep, UINT* argErr) = 0;
};

#ifndef CALDX_IDISPATCH_DEFINED
#define CALDX_IDISPATCH_DEFINED
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, const std::string* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, _variant_t* result,
                         EXCEPINFO* excep, UINT* argErr) = 0;
};
#endif

// Variant types used by the system.
using VARTYPE = uint16_t;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_CY = 6;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_ARRAY = 0x2000;

using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// A variant that owns what it holds: a string (UTF-8), a number, a boolean
// or one counted interface reference.
class _variant_t {
 public:
  VARTYPE vt = VT_EMPTY;
  int32_t lVal = 0;
  double dblVal = 0.0;
  VARIANT_BOOL boolVal = 0;
  std::string bstrVal;
  IUnknown* punkVal = nullptr;

  _variant_t() = default;
  _variant_t(int32_t v) : vt(VT_I4), lVal(v) {}
  _variant_t(long v) : vt(VT_I4), lVal(static_cast<int32_t>(v)) {}
  // Unsigned 32-bit values keep their bits in lVal.
  _variant_t(uint32_t v) : vt(VT_UI4), lVal(static_cast<int32_t>(v)) {}
  _variant_t(double v) : vt(VT_R8), dblVal(v) {}
  _variant_t(bool v) : vt(VT_BOOL), boolVal(v ? VARIANT_TRUE : VARIANT_FALSE) {}
  // A string in UTF-8.
  static _variant_t FromUtf8(std::string s) {
    _variant_t r;
    r.vt = VT_BSTR;
    r.bstrVal = std::move(s);
    return r;
  }
  // A narrow string in the Windows-1252 code page, as the program's texts are.
  _variant_t(const char* s);
  _variant_t(const std::string& s) : _variant_t(s.c_str()) {}
  // Holds an interface; takes a reference when bAddRef is true.
  _variant_t(IUnknown* p, bool bAddRef = true) : vt(VT_UNKNOWN), punkVal(p) {
    if (p && bAddRef) p->AddRef();
  }
  _variant_t(const _variant_t& o) { *this = o; }
  _variant_t(_variant_t&& o) noexcept { *this = std::move(o); }
  _variant_t& operator=(const _variant_t& o) {
    if (this == &o) return *this;
    if (o.punkVal) o.punkVal->AddRef();
    Clear();
    vt = o.vt;
    lVal = o.lVal;
    dblVal = o.dblVal;
    boolVal = o.boolVal;
    bstrVal = o.bstrVal;
    punkVal = o.punkVal;
    return *this;
  }
  _variant_t& operator=(_variant_t&& o) noexcept {
    if (this == &o) return *this;
    Clear();
    vt = o.vt;
    lVal = o.lVal;
    dblVal = o.dblVal;
    boolVal = o.boolVal;
    bstrVal = std::move(o.bstrVal);
    punkVal = o.punkVal;
    o.punkVal = nullptr;
    o.vt = VT_EMPTY;
    o.bstrVal.clear();
    return *this;
  }
  ~_variant_t() { Clear(); }
  void Clear() {
    if (punkVal) punkVal->Release();
    punkVal = nullptr;
    bstrVal.clear();
    vt = VT_EMPTY;
    lVal = 0;
    dblVal = 0.0;
    boolVal = 0;
  }
  // The string in the Windows-1252 code page (empty unless a string is held).
  std::string AsNarrow() const;
};
using VARIANT = _variant_t;

struct DISPPARAMS {
  _variant_t* rgvarg = nullptr;  // arguments, last first
  UINT cArgs = 0;
};

