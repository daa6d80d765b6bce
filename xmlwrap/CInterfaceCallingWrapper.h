// The wrapper that every XML wrapper class derives from: it holds one counted
// interface pointer of the XML component (or none) and offers the creation,
// attach and detach operations. Operations of the derived classes convert
// their arguments, call the interface member of the same name, throw
// CComException on a failing result and convert the result back.
#pragma once
#include <string>

#include "platform/codepage.h"
#include "platform/comobj.h"
#include "xmlwrap/CComException.h"
#include "xmlwrap/XmlInterfaces.h"

namespace xmlwrap_detail {
// A narrow argument (Windows-1252; null is an empty text) in the component's text form.
inline std::string In(const char* s) { return plat::Cp1252ToUtf8(s ? s : ""); }
// A component text as the program's narrow text.
inline std::string Out(const std::string& s) { return plat::Utf8ToCp1252(s); }
// A failing result goes out as CComException; success codes, S_FALSE included, pass.
inline void Check(HRESULT hr) {
  if (FAILED(hr)) AfxThrowComException(hr);
}
// An operation on an empty wrapper throws E_POINTER instead of crashing.
template <class I>
inline I* Ptr(I* p) {
  if (!p) AfxThrowComException(E_POINTER);
  return p;
}
}  // namespace xmlwrap_detail

template <class I>
class CInterfaceCallingWrapper {
 public:
  CInterfaceCallingWrapper() = default;
  CInterfaceCallingWrapper(I* p, int bAddRef) { Attach(p, bAddRef); }
  CInterfaceCallingWrapper(const CInterfaceCallingWrapper& o) : m_p(o.m_p) {
    if (m_p) m_p->AddRef();
  }
  virtual ~CInterfaceCallingWrapper() {
    if (m_p) m_p->Release();
  }
  CInterfaceCallingWrapper& operator=(const CInterfaceCallingWrapper& o) {
    if (o.m_p == m_p) return *this;
    if (o.m_p) o.m_p->AddRef();
    if (m_p) m_p->Release();
    m_p = o.m_p;
    return *this;
  }
  // Holds p with a reference of its own; a wrapper that holds one already
  // keeps it and returns it.
  I* operator=(I* p) {
    Attach(p, 1);
    return m_p;
  }
  int Attach(I* p, int bAddRef) {
    if (m_p) return 0;
    m_p = p;
    if (bAddRef && p) p->AddRef();
    return 1;
  }
  I* Detach(int bRelease) {
    I* p = m_p;
    if (bRelease && p) p->Release();
    m_p = nullptr;
    return p;
  }
  I* CopyTo() const {
    if (m_p) m_p->AddRef();
    return m_p;
  }
  I* P() const { return m_p; }
  I* GetP() const { return m_p; }
  operator I*() const { return m_p; }
  I* operator->() const { return m_p; }
  I& operator*() const {
    if (!m_p) AfxThrowComException(E_FAIL);
    return *m_p;
  }
  // For a call that fills the pointer; used on empty wrappers.
  I** operator&() { return &m_p; }
  bool operator!() const { return m_p == nullptr; }

  // Creates the object named by its class name and stores it; never throws.
  HRESULT CoCreateInstance(const char* progId, IUnknown* outer, DWORD context) {
    CLSID clsid{};
    HRESULT hr = XmlCLSIDFromProgID(xmlwrap_detail::In(progId), &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, outer, context);
  }
  HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, DWORD context) {
    I* p = nullptr;
    HRESULT hr = XmlCreateInstance(clsid, outer, context, IidOf(), reinterpret_cast<void**>(&p));
    m_p = p;
    return hr;
  }

 protected:
  static const IID& IidOf() { return XmlIid<I>::Get(); }
  I* m_p = nullptr;
};

// The wrapper classes' constructors, destructor and assignments.
#define XMLWRAP_WRAPPER_BODY(Cls, I)                                               \
 public:                                                                           \
  Cls() = default;                                                                 \
  Cls(I* p, int bAddRef) : CInterfaceCallingWrapper<I>(p, bAddRef) {}              \
  Cls(const Cls& o) = default;                                                     \
  Cls& operator=(const Cls& o) = default;                                          \
  using CInterfaceCallingWrapper<I>::operator=;                                    \
  ~Cls() override = default;
