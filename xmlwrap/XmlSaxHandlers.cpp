/*
 * Lets C++ objects receive SAX events, through direct interface calls or late-bound through
 * IDispatch. A direct call lands on an inner object, which passes its string pointers and a lambda
 * to the outer object's Call; the lambda then runs the handler method. A late-bound call first
 * goes through HandlerTypeInfo, which checks the member id and argument count, puts the arguments
 * in order and uses an Invoke function to make the direct call. Library and IndexOf share the keys
 * 36 to 42, by which the constructor picks a description. Member names, argument counts and case
 * numbers must stay in step.
 */
#include "xmlwrap/XmlSaxHandlers.h"

#include <map>
#include <vector>

namespace {

// Calls member `id` (numbered from 1) of a handler interface with the
// arguments of a late-bound call; string arguments are in and out.
using Invoker = HRESULT (*)(IUnknown* itf, DISPID id, std::vector<_variant_t*>& a);

// Gives a pointer into the variant itself, so a handler's change to the string reaches the
// caller's argument. A value of another type is discarded, not converted: the number 5 does not
// become the text "5".
std::string* Text(_variant_t* v) {
  if (v->vt != VT_BSTR) {
    v->Clear();
    v->vt = VT_BSTR;
  }
  return &v->bstrVal;
}
template <class I>
I* As(_variant_t* v) {
  // Yields null for a null pointer or another variant type. The cast makes no QueryInterface call
  // and takes no reference, so the caller must pass a pointer of exactly this interface and keep
  // it alive during the call.
  return (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal ? static_cast<I*>(v->punkVal) : nullptr;
}
long Long(_variant_t* v) { return v->vt == VT_I4 || v->vt == VT_UI4 || v->vt == VT_I2 ? v->lVal : 0; }

// The case numbers are the positions of the names in Library, counted from 1. The elements of a
// are read without a size check, because HandlerTypeInfo::Invoke has already compared the count
// with argCounts. The other Invoke functions rely on the same two rules.
HRESULT InvokeContent(IUnknown* itf, DISPID id, std::vector<_variant_t*>& a) {
  // The downcast holds because itf comes from GetInterface, which returns the address of this very
  // interface.
  auto* h = static_cast<IVBSAXContentHandler*>(static_cast<IDispatch*>(itf));
  switch (id) {
    case 1: return h->putref_documentLocator(As<IVBSAXLocator>(a[0]));
    case 2: return h->startDocument();
    case 3: return h->endDocument();
    case 4: return h->startPrefixMapping(Text(a[0]), Text(a[1]));
    case 5: return h->endPrefixMapping(Text(a[0]));
    // The fourth argument is an object, so it goes through As and may arrive as null.
    case 6: return h->startElement(Text(a[0]), Text(a[1]), Text(a[2]), As<IVBSAXAttributes>(a[3]));
    case 7: return h->endElement(Text(a[0]), Text(a[1]), Text(a[2]));
    case 8: return h->characters(Text(a[0]));
    case 9: return h->ignorableWhitespace(Text(a[0]));
    case 10: return h->processingInstruction(Text(a[0]), Text(a[1]));
    case 11: return h->skippedEntity(Text(a[0]));
    default: return DISP_E_MEMBERNOTFOUND;
  }
}
HRESULT InvokeDecl(IUnknown* itf, DISPID id, std::vector<_variant_t*>& a) {
  auto* h = static_cast<IVBSAXDeclHandler*>(static_cast<IDispatch*>(itf));
  switch (id) {
    case 1: return h->elementDecl(Text(a[0]), Text(a[1]));
    // All five arguments are strings, so a wrong order here would compile without complaint.
    case 2: return h->attributeDecl(Text(a[0]), Text(a[1]), Text(a[2]), Text(a[3]), Text(a[4]));
    case 3: return h->internalEntityDecl(Text(a[0]), Text(a[1]));
    case 4: return h->externalEntityDecl(Text(a[0]), Text(a[1]), Text(a[2]));
    default: return DISP_E_MEMBERNOTFOUND;
  }
}
HRESULT InvokeDtd(IUnknown* itf, DISPID id, std::vector<_variant_t*>& a) {
  auto* h = static_cast<IVBSAXDTDHandler*>(static_cast<IDispatch*>(itf));
  switch (id) {
    case 1: return h->notationDecl(Text(a[0]), Text(a[1]), Text(a[2]));
    case 2: return h->unparsedEntityDecl(Text(a[0]), Text(a[1]), Text(a[2]), Text(a[3]));
    default: return DISP_E_MEMBERNOTFOUND;
  }
}
HRESULT InvokeLexical(IUnknown* itf, DISPID id, std::vector<_variant_t*>& a) {
  auto* h = static_cast<IVBSAXLexicalHandler*>(static_cast<IDispatch*>(itf));
  switch (id) {
    case 1: return h->startDTD(Text(a[0]), Text(a[1]), Text(a[2]));
    case 2: return h->endDTD();
    case 3: return h->startEntity(Text(a[0]));
    case 4: return h->endEntity(Text(a[0]));
    case 5: return h->startCDATA();
    case 6: return h->endCDATA();
    case 7: return h->comment(Text(a[0]));
    default: return DISP_E_MEMBERNOTFOUND;
  }
}
HRESULT InvokeError(IUnknown* itf, DISPID id, std::vector<_variant_t*>& a) {
  auto* h = static_cast<IVBSAXErrorHandler*>(static_cast<IDispatch*>(itf));
  switch (id) {
    // Unlike the other groups, these members mix an object, a string and a number, and each has
    // its own conversion.
    case 1: return h->error(As<IVBSAXLocator>(a[0]), Text(a[1]), Long(a[2]));
    case 2: return h->fatalError(As<IVBSAXLocator>(a[0]), Text(a[1]), Long(a[2]));
    case 3: return h->ignorableWarning(As<IVBSAXLocator>(a[0]), Text(a[1]), Long(a[2]));
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

// Describes one interface. names and argCounts run in parallel: entry k of both belongs to member
// id k + 1.
struct InterfaceInfo {
  std::vector<std::string> names;
  std::vector<UINT> argCounts;
  // HandlerTypeInfo::Invoke answers E_NOTIMPL when this is null, though GetIDsOfNames still
  // resolves the names.
  Invoker invoke;  // null: no late-bound calls
};

// The description of one handler interface: its member names, numbered
// from 1 in the interface's order, and how to call them late-bound.
class HandlerTypeInfo final : public ITypeInfo {
 public:
  explicit HandlerTypeInfo(const InterfaceInfo& info) : m_info(info) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    *ppv = static_cast<ITypeInfo*>(this);
    // The pointer handed out carries a reference that the caller must release.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // The count is copied because m_refs no longer exists after the delete.
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  // Matches names exactly, including case. An unknown name gets -1 and makes the result
  // DISP_E_UNKNOWNNAME, but the loop goes on, so the other ids are still filled in: for content
  // events, "endDocument" and "x" give 3 and -1.
  HRESULT GetIDsOfNames(const std::string* names, UINT count, DISPID* ids) override {
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = -1;
      for (size_t k = 0; k < m_info.names.size(); ++k)
        if (m_info.names[k] == names[i]) ids[i] = static_cast<DISPID>(k + 1);
      if (ids[i] == -1) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  // Carries out a late-bound call on instance, which must be the IUnknown pointer from
  // GetInterface. The flags are ignored, so a property is treated like a method, and nothing is
  // written to the result or the exception record.
  HRESULT Invoke(void* instance, DISPID id, WORD, DISPPARAMS* params, _variant_t*, EXCEPINFO*, UINT* argErr) override {
    // This test must come before the lookup in argCounts, which uses id - 1 as its index.
    if (id < 1 || static_cast<size_t>(id) > m_info.names.size()) return DISP_E_MEMBERNOTFOUND;
    if (!m_info.invoke) return E_NOTIMPL;
    UINT want = m_info.argCounts[static_cast<size_t>(id - 1)];
    // Missing params count as no arguments, which suits members such as startDocument.
    UINT have = params ? params->cArgs : 0;
    // The count must match exactly; there are no optional arguments.
    if (have != want) {
      if (argErr) *argErr = 0;
      return static_cast<HRESULT>(0x8002000Eu);  // wrong number of arguments
    }
    // Arguments arrive last first.
    std::vector<_variant_t*> args;
    // For startPrefixMapping, rgvarg[0] holds the URI and rgvarg[1] the prefix. With have equal to
    // 2, i = 0 reads index 1 and i = 1 reads index 0, so args becomes prefix, URI. The pointers
    // refer to the caller's own variants, which lets string changes travel back.
    for (UINT i = 0; i < have; ++i) args.push_back(&params->rgvarg[have - 1 - i]);
    return m_info.invoke(static_cast<IUnknown*>(instance), id, args);
  }

 private:
  // Private, so that the object can only live on the heap and end through Release.
  ~HandlerTypeInfo() = default;
  // A reference, not a copy: the description must outlive this object, which holds for entries of
  // the static map in Library.
  const InterfaceInfo& m_info;
  // Starts at zero, so whoever creates the object has to call AddRef.
  ULONG m_refs = 0;
};

// Descriptions by key, where the key is what IndexOf returns. In the first entry startElement is
// the sixth name, its count is 4 and InvokeContent handles it as case 6. A new member needs all
// three, at the same position.
const std::map<int, InterfaceInfo>& Library() {
  // Built on the first call and kept until the program ends, so references to its entries stay
  // valid.
  static const std::map<int, InterfaceInfo> lib = {
      {36, {{"documentLocator", "startDocument", "endDocument", "startPrefixMapping", "endPrefixMapping",
             "startElement", "endElement", "characters", "ignorableWhitespace", "processingInstruction",
             "skippedEntity"},
            {1, 0, 0, 2, 1, 4, 3, 1, 1, 2, 1},
            InvokeContent}},
      {37, {{"elementDecl", "attributeDecl", "internalEntityDecl", "externalEntityDecl"}, {2, 5, 2, 3}, InvokeDecl}},
      {38, {{"notationDecl", "unparsedEntityDecl"}, {3, 4}, InvokeDtd}},
      {39, {{"startDTD", "endDTD", "startEntity", "endEntity", "startCDATA", "endCDATA", "comment"},
            {3, 0, 1, 1, 0, 0, 1},
            InvokeLexical}},
      {40, {{"resolveEntity"}, {2}, nullptr}},
      {41, {{"error", "fatalError", "ignorableWarning"}, {3, 3, 3}, InvokeError}},
      {42, {{"parent"}, {0}, nullptr}},
  };
  return lib;
}

// Turns an interface id into a Library key by its position in known: the DTD handler stands at
// position 2 and gives 38. The array order must therefore follow the map keys, and the loop limit
// must match the array length. An unknown id gives -1.
int IndexOf(const IID& iid) {
  const IID* known[] = {&IID_IVBSAXContentHandler, &IID_IVBSAXDeclHandler, &IID_IVBSAXDTDHandler,
                        &IID_IVBSAXLexicalHandler, &IID_IVBSAXEntityResolver, &IID_IVBSAXErrorHandler,
                        &IID_IVBSAXXMLFilter};
  for (int i = 0; i < 7; ++i)
    if (*known[i] == iid) return 36 + i;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------

ULONG CInterfaceImplementationWrapper::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG CInterfaceImplementationWrapper::Release() {
  // Kept in a local because the object, and m_refs with it, may be gone by the return.
  int32_t n = --m_refs;
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

HRESULT CInterfaceImplementationWrapper::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_FAIL;
  // The same pointer is given on each request for IUnknown, as COM requires for comparing the
  // identity of objects.
  if (riid == IID_IUnknown) {
    *ppv = GetInterface();
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// Accepts only version 4.0 of the component's type library and an interface that IndexOf knows;
// anything else throws. Both checks come before the type info is created, so a failed construction
// leaves nothing to release.
CDispatchInterfaceImplementationWrapper::CDispatchInterfaceImplementationWrapper(const GUID& libid, WORD major,
                                                                                 WORD minor, const IID& iid)
    : m_iid(iid) {
  if (libid != LIBID_XmlComponent || major != 4 || minor != 0) AfxThrowComException(TYPE_E_LIBNOTREGISTERED);
  int index = IndexOf(iid);
  // Has to precede the lookup, as at() would throw a standard library exception for -1 instead of
  // a COM one.
  if (index < 0) AfxThrowComException(TYPE_E_ELEMENTNOTFOUND);
  m_typeInfo = new HandlerTypeInfo(Library().at(index));
  // This is the wrapper's own reference, given back in the destructor.
  m_typeInfo->AddRef();
}

CDispatchInterfaceImplementationWrapper::~CDispatchInterfaceImplementationWrapper() {
  // Gives up only the wrapper's reference; a caller that still holds the type info from
  // GetTypeInfo keeps it alive.
  if (m_typeInfo) m_typeInfo->Release();
}

// Besides IUnknown, a handler answers its own interface and IDispatch, so
// that a reader can take it from a property value.
HRESULT CDispatchInterfaceImplementationWrapper::QueryInterface(REFIID riid, void** ppv) {
  // One address can serve both requests, because the handler interface derives from IDispatch. A
  // null ppv skips this branch and is dealt with by the base class.
  if (ppv && (riid == m_iid || riid == IID_IDispatch)) {
    *ppv = GetInterface();
    AddRef();
    return S_OK;
  }
  return CInterfaceImplementationWrapper::QueryInterface(riid, ppv);
}

// A count of one tells callers that GetTypeInfo has something to give.
HRESULT CDispatchInterfaceImplementationWrapper::GetTypeInfoCount(UINT* count) {
  *count = 1;
  return S_OK;
}

HRESULT CDispatchInterfaceImplementationWrapper::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  // This reference belongs to the caller, who must release it. The index and locale are ignored,
  // as there is a single description.
  m_typeInfo->AddRef();
  *info = m_typeInfo;
  return S_OK;
}

HRESULT CDispatchInterfaceImplementationWrapper::GetIDsOfNames(REFIID, const std::string* names, UINT count, LCID,
                                                               DISPID* ids) {
  return m_typeInfo->GetIDsOfNames(names, count, ids);
}

HRESULT CDispatchInterfaceImplementationWrapper::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                                        _variant_t* result, EXCEPINFO* excep, UINT* argErr) {
  // GetInterface passes through a void pointer here and is cast back to IUnknown on the other
  // side, so it must stay an IUnknown pointer at this point.
  return m_typeInfo->Invoke(GetInterface(), id, flags, params, result, excep, argErr);
}

// ---------------------------------------------------------------------------

#define XMLWRAP_HANDLER_BASICS(Cls, I)                                                  \
  Cls::Cls() : CDispatchInterfaceImplementationWrapper(LIBID_XmlComponent, 4, 0, IID_##I) {} \
  IUnknown* Cls::GetInterface() { return static_cast<I*>(&m_x##I); }

// Each of these lines defines a constructor and GetInterface. The class must have a member named
// m_x plus the interface name, and the interface must be known to IndexOf, or constructing the
// handler throws.
XMLWRAP_HANDLER_BASICS(CVBSAXContentHandler, IVBSAXContentHandler)
XMLWRAP_HANDLER_BASICS(CVBSAXDeclHandler, IVBSAXDeclHandler)
XMLWRAP_HANDLER_BASICS(CVBSAXDTDHandler, IVBSAXDTDHandler)
XMLWRAP_HANDLER_BASICS(CVBSAXLexicalHandler, IVBSAXLexicalHandler)
XMLWRAP_HANDLER_BASICS(CVBSAXEntityResolver, IVBSAXEntityResolver)
XMLWRAP_HANDLER_BASICS(CVBSAXErrorHandler, IVBSAXErrorHandler)
XMLWRAP_HANDLER_BASICS(CVBSAXXMLFilter, IVBSAXXMLFilter)

using VS = std::vector<std::string>;

// --- content handler
using XC = CVBSAXContentHandler::XVBSAXContentHandler;
// The locator is not a string, so it stays out of the list given to Call; the lambda captures it
// and wraps it for the handler.
HRESULT XC::putref_documentLocator(IVBSAXLocator* locator) {
  return m_outer->Call({}, [&](VS&) { m_outer->SetRefDocumentLocator(CVBSAXLocator(locator, 1)); });
}
HRESULT XC::startDocument() { return m_outer->Call({}, [&](VS&) { m_outer->StartDocument(); }); }
HRESULT XC::endDocument() { return m_outer->Call({}, [&](VS&) { m_outer->EndDocument(); }); }
HRESULT XC::startPrefixMapping(std::string* prefix, std::string* uri) {
  // The order of the list fixes the indexes: prefix is t[0] and uri is t[1]. Swapping them would
  // still compile, since both are strings. The methods below follow the same pattern.
  return m_outer->Call({prefix, uri}, [&](VS& t) { m_outer->StartPrefixMapping(t[0], t[1]); });
}
HRESULT XC::endPrefixMapping(std::string* prefix) {
  return m_outer->Call({prefix}, [&](VS& t) { m_outer->EndPrefixMapping(t[0]); });
}
// The attributes are wrapped for the duration of the handler call and travel beside the three
// strings.
HRESULT XC::startElement(std::string* uri, std::string* localName, std::string* qName, IVBSAXAttributes* attributes) {
  return m_outer->Call({uri, localName, qName}, [&](VS& t) {
    m_outer->StartElement(t[0], t[1], t[2], CVBSAXAttributes(attributes, 1));
  });
}
HRESULT XC::endElement(std::string* uri, std::string* localName, std::string* qName) {
  return m_outer->Call({uri, localName, qName}, [&](VS& t) { m_outer->EndElement(t[0], t[1], t[2]); });
}
// A reader may split one run of text over several calls, so a handler that wants the whole text
// has to append the pieces.
HRESULT XC::characters(std::string* text) {
  return m_outer->Call({text}, [&](VS& t) { m_outer->Characters(t[0]); });
}
HRESULT XC::ignorableWhitespace(std::string* text) {
  return m_outer->Call({text}, [&](VS& t) { m_outer->IgnorableWhitespace(t[0]); });
}
HRESULT XC::processingInstruction(std::string* target, std::string* data) {
  return m_outer->Call({target, data}, [&](VS& t) { m_outer->ProcessingInstruction(t[0], t[1]); });
}
HRESULT XC::skippedEntity(std::string* name) {
  return m_outer->Call({name}, [&](VS& t) { m_outer->SkippedEntity(t[0]); });
}

// --- declaration handler
using XD = CVBSAXDeclHandler::XVBSAXDeclHandler;
HRESULT XD::elementDecl(std::string* name, std::string* model) {
  return m_outer->Call({name, model}, [&](VS& t) { m_outer->ElementDecl(t[0], t[1]); });
}
// Five strings in a row: t[0] to t[4] must keep the order of the parameters, from element name to
// value.
HRESULT XD::attributeDecl(std::string* elementName, std::string* attributeName, std::string* type,
                          std::string* valueDefault, std::string* value) {
  return m_outer->Call({elementName, attributeName, type, valueDefault, value},
                       [&](VS& t) { m_outer->AttributeDecl(t[0], t[1], t[2], t[3], t[4]); });
}
HRESULT XD::internalEntityDecl(std::string* name, std::string* value) {
  return m_outer->Call({name, value}, [&](VS& t) { m_outer->InternalEntityDecl(t[0], t[1]); });
}
HRESULT XD::externalEntityDecl(std::string* name, std::string* publicId, std::string* systemId) {
  return m_outer->Call({name, publicId, systemId}, [&](VS& t) { m_outer->ExternalEntityDecl(t[0], t[1], t[2]); });
}

// --- DTD handler
using XT = CVBSAXDTDHandler::XVBSAXDTDHandler;
HRESULT XT::notationDecl(std::string* name, std::string* publicId, std::string* systemId) {
  return m_outer->Call({name, publicId, systemId}, [&](VS& t) { m_outer->NotationDecl(t[0], t[1], t[2]); });
}
HRESULT XT::unparsedEntityDecl(std::string* name, std::string* publicId, std::string* systemId,
                               std::string* notationName) {
  // The notation name comes last, as t[3], matching the fourth argument in InvokeDtd.
  return m_outer->Call({name, publicId, systemId, notationName},
                       [&](VS& t) { m_outer->UnparsedEntityDecl(t[0], t[1], t[2], t[3]); });
}

// --- lexical handler
using XL = CVBSAXLexicalHandler::XVBSAXLexicalHandler;
HRESULT XL::startDTD(std::string* name, std::string* publicId, std::string* systemId) {
  return m_outer->Call({name, publicId, systemId}, [&](VS& t) { m_outer->StartDTD(t[0], t[1], t[2]); });
}
HRESULT XL::endDTD() { return m_outer->Call({}, [&](VS&) { m_outer->EndDTD(); }); }
HRESULT XL::startEntity(std::string* name) {
  return m_outer->Call({name}, [&](VS& t) { m_outer->StartEntity(t[0]); });
}
HRESULT XL::endEntity(std::string* name) {
  return m_outer->Call({name}, [&](VS& t) { m_outer->EndEntity(t[0]); });
}
// Marks only the start of the section; its text arrives through the content handler's characters
// before endCDATA follows.
HRESULT XL::startCDATA() { return m_outer->Call({}, [&](VS&) { m_outer->StartCDATA(); }); }
HRESULT XL::endCDATA() { return m_outer->Call({}, [&](VS&) { m_outer->EndCDATA(); }); }
HRESULT XL::comment(std::string* text) {
  return m_outer->Call({text}, [&](VS& t) { m_outer->Comment(t[0]); });
}

// --- entity resolver: the returned input goes to the caller only on success.
using XR = CVBSAXEntityResolver::XVBSAXEntityResolver;
HRESULT XR::resolveEntity(std::string* publicId, std::string* systemId, _variant_t* input) {
  // Collects the answer locally, so the caller's variant stays untouched when Call reports a
  // failure.
  _variant_t result;
  HRESULT hr = m_outer->Call({publicId, systemId}, [&](VS& t) { result = m_outer->ResolveEntity(t[0], t[1]); });
  // A caller may pass a null input, in which case the answer is dropped.
  if (hr == S_OK && input) *input = std::move(result);
  return hr;
}

// --- error handler
using XE = CVBSAXErrorHandler::XVBSAXErrorHandler;
// The message is the second parameter but t[0], because it is the only string in the list; the
// locator and code are captured by the lambda.
HRESULT XE::error(IVBSAXLocator* locator, std::string* message, long code) {
  return m_outer->Call({message}, [&](VS& t) { m_outer->Error(CVBSAXLocator(locator, 1), t[0], code); });
}
HRESULT XE::fatalError(IVBSAXLocator* locator, std::string* message, long code) {
  return m_outer->Call({message}, [&](VS& t) { m_outer->FatalError(CVBSAXLocator(locator, 1), t[0], code); });
}
HRESULT XE::ignorableWarning(IVBSAXLocator* locator, std::string* message, long code) {
  return m_outer->Call({message},
                       [&](VS& t) { m_outer->IgnorableWarning(CVBSAXLocator(locator, 1), t[0], code); });
}

// --- filter: the returned pointer carries the reference the caller releases.
using XF = CVBSAXXMLFilter::XVBSAXXMLFilter;
HRESULT XF::get_parent(IVBSAXXMLReader** parent) {
  // Stays null if the handler never gets to answer, and is passed on only when Call returns S_OK.
  IVBSAXXMLReader* p = nullptr;
  HRESULT hr = m_outer->Call({}, [&](VS&) { p = m_outer->GetParent(); });
  if (hr == S_OK && parent) *parent = p;
  return hr;
}
// Reached by direct calls only: the type description of the filter lists just "parent" with no
// arguments and has no invoker.
HRESULT XF::putref_parent(IVBSAXXMLReader* parent) {
  return m_outer->Call({}, [&](VS&) { m_outer->SetRefParent(CVBSAXXMLReader(parent, 1)); });
}
