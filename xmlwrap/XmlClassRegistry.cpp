/*
 * Turns a class name or a GUID in text form into a class identifier and creates the object that
 * the identifier stands for. Both functions search kClassTable: the first by name, the second by
 * identifier, whose kind then selects the implementation class. A new object starts with one
 * reference, which is dropped once the requested interface has taken its own.
 */
#include "xmlwrap/XmlClassRegistry.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "xmlwrap/XmlSaxObjects.h"
#include "xmlwrap/XmlSchemaObjects.h"

using namespace xmlwrap_impl;

namespace {
bool ParseGuid(const std::string& s, GUID* g) {
  unsigned a, b, c, d[8];
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
  // The eleven fields must all convert. The width limits keep a group from running into the next,
  // and d takes the last eight bytes one by one.
  if (std::sscanf(s.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &a, &b, &c, &d[0], &d[1], &d[2], &d[3], &d[4],
                  &d[5], &d[6], &d[7]) != 11)
    return false;
  g->Data1 = a;
  g->Data2 = static_cast<uint16_t>(b);
  g->Data3 = static_cast<uint16_t>(c);
  for (int i = 0; i < 8; ++i) g->Data4[i] = static_cast<uint8_t>(d[i]);
  return true;
}

bool SameName(const std::string& a, const char* b) {
  std::string bb(b);
  if (a.size() != bb.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(bb[i]))) return false;
  return true;
}
}  // namespace

HRESULT XmlCLSIDFromProgID(const std::string& progId, CLSID* clsid) {
  if (ParseGuid(progId, clsid)) return S_OK;
  // A class name, with or without a library prefix before its first dot.
  std::string rest = progId;
  // The first pass tries the whole text, the second what follows the first dot: for "Lib.Name" it
  // looks up "Lib.Name" and then "Name".
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < kClassCount; ++i)
      if (SameName(rest, kClassTable[i].name)) {
        *clsid = kClassTable[i].clsid;
        return S_OK;
      }
    size_t dot = rest.find('.');
    if (dot == std::string::npos) break;
    rest = rest.substr(dot + 1);
  }
  return CO_E_CLASSSTRING;
}

HRESULT XmlCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const ClassEntry* entry = nullptr;
  for (size_t i = 0; i < kClassCount; ++i)
    if (kClassTable[i].clsid == clsid) entry = &kClassTable[i];
  if (!entry) return REGDB_E_CLASSNOTREG;
  // The class is looked up first, so an unknown identifier is reported as such even when outer is
  // given.
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* obj = nullptr;
  switch (entry->kind) {
    case ClassKind::Doc: obj = static_cast<IXMLDOMNode*>(XmlNodeObj::NewDocument()); break;
    case ClassKind::Schema:
    case ClassKind::Schema2: {
      auto* c = new XmlSchemaCollectionObj();
      c->AddRef();
      obj = c;
      break;
    }
    case ClassKind::Xsl: {
      auto* t = new XslTemplateObj();
      t->AddRef();
      obj = t;
      break;
    }
    case ClassKind::Http: obj = NewHttpRequest(false); break;
    case ClassKind::Shttp: obj = NewHttpRequest(true); break;
    case ClassKind::Reader: {
      auto* r = new SaxReaderObj();
      r->AddRef();
      obj = static_cast<IVBSAXXMLReader*>(r);
      break;
    }
    case ClassKind::Writer: {
      auto* w = new SaxWriterObj();
      w->AddRef();
      obj = static_cast<IMXWriter*>(w);
      break;
    }
    case ClassKind::Attrs: {
      auto* a = new SaxAttributesObj();
      a->AddRef();
      obj = static_cast<IMXAttributes*>(a);
      break;
    }
  }
  if (!obj) return REGDB_E_CLASSNOTREG;
  // The older schema caches do not offer the second collection interface.
  HRESULT hr = (entry->kind == ClassKind::Schema && riid == IID_IXMLDOMSchemaCollection2)
                   ? E_NOINTERFACE
                   : obj->QueryInterface(riid, ppv);
  // Drops the creation reference. If the query failed, this was the last one and the object goes;
  // otherwise the caller's reference keeps it.
  obj->Release();
  return hr;
}
