// Base classes for objects that the program implements for the XML
// component, and the seven SAX handler classes built on them. A user derives
// from a handler class, implements its operations (texts arrive as narrow
// strings by reference: a change reaches the reader) and hands the handler's
// interface pointer to the reader. An operation that throws CComException
// makes the incoming call answer with the exception's code.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "xmlwrap/XmlDomWrappers.h"

// Holds the reference count for a handler object and runs its operations. The interface that the
// reader calls is implemented by a nested member object, which forwards AddRef, Release and
// QueryInterface here, so both parts live and die on one count.
class CInterfaceImplementationWrapper {
 public:
  CInterfaceImplementationWrapper() = default;
  // The handler classes contain a nested object with a raw pointer back to its owner. A copied
  // handler would carry a nested object that still points at the source object, so copying is
  // ruled out for the whole hierarchy.
  CInterfaceImplementationWrapper(const CInterfaceImplementationWrapper&) = delete;
  CInterfaceImplementationWrapper& operator=(const CInterfaceImplementationWrapper&) = delete;
  // Must stay virtual: deleting a handler through a pointer to this base has to run the derived
  // destructors too.
  virtual ~CInterfaceImplementationWrapper() = default;
  // The object's interface pointer, without a new reference.
  virtual IUnknown* GetInterface() = 0;
  // The nested object's AddRef lands here, after the prologue has run.
  virtual ULONG AddRef();
  // At 0 the object deletes itself.
  virtual ULONG Release();
  // The nested object's QueryInterface ends here as well, so a caller gets the same answer from
  // either part.
  virtual HRESULT QueryInterface(REFIID riid, void** ppv);

 protected:
  // Called first by every method of the nested interface object.
  virtual void MethodPrologue() {}

  // Runs one operation for an incoming call: the texts are converted to
  // narrow strings for the operation and back afterwards, whether it
  // returned or threw CComException.
  template <class Op>
  HRESULT CallOperation(std::vector<std::string*> texts, Op&& op);

 private:
  // Starts at 0, so a new object has no owner yet: the first AddRef makes it 1, and the matching
  // Release brings it back to 0 and ends the object. Create handlers on the heap, and hold a
  // reference while you use one after a reader may have let it go.
  std::atomic<int32_t> m_refs{0};
};

// Adds the four type information calls that a dispatch interface needs. They are virtual, and the
// nested object forwards to them, so an override in a handler class also serves calls that come in
// through the interface pointer.
class CDispatchInterfaceImplementationWrapper : public CInterfaceImplementationWrapper {
 public:
  // Loads the description of one interface from a type library; throws
  // CComException when the library or the interface is not known.
  CDispatchInterfaceImplementationWrapper(const GUID& libid, WORD major, WORD minor, const IID& iid);
  ~CDispatchInterfaceImplementationWrapper() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  virtual HRESULT GetTypeInfoCount(UINT* count);
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info);
  // names points to an array of count strings, and ids must have room for the same number of
  // results.
  virtual HRESULT GetIDsOfNames(REFIID riid, const std::string* names, UINT count, LCID lcid, DISPID* ids);
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, _variant_t* result,
                         EXCEPINFO* excep, UINT* argErr);

 private:
  // Raw pointer without automatic cleanup. The deleted copy operations of the base keep two
  // handlers from sharing it by accident.
  ITypeInfo* m_typeInfo = nullptr;
  // Has no initializer here, so a constructor has to set it before it is compared with a requested
  // interface.
  IID m_iid;
};

// The vector passed to op runs parallel to texts, so op finds the first text at index 0 and must
// leave the vector at least as long as it was. The result is S_OK, or the code of the
// CComException that was thrown.
template <class Op>
HRESULT CInterfaceImplementationWrapper::CallOperation(std::vector<std::string*> texts, Op&& op) {
  // The prologue has a try block of its own: if it throws, the call ends before a text is
  // converted, and the caller's strings stay as they were.
  try {
    MethodPrologue();
  } catch (CComException& e) {
    return static_cast<HRESULT>(e.m_hr);
  }
  std::vector<std::string> narrow;
  // Reserving the full size avoids reallocation while the strings are added.
  narrow.reserve(texts.size());
  // A null text still takes a slot, as an empty string, to keep the indexes aligned. With texts
  // {a, null, b}, op finds b at index 2.
  for (std::string* t : texts) narrow.push_back(t ? plat::Utf8ToCp1252(*t) : std::string());
  HRESULT hr = S_OK;
  // Just CComException is turned into a result code. Another kind of exception leaves this
  // function and skips the write-back below.
  try {
    op(narrow);
  } catch (CComException& e) {
    hr = static_cast<HRESULT>(e.m_hr);
  }
  // Runs after success and after a caught exception alike, and even if op changed nothing, so the
  // caller's string ends up as the result of a trip through code page 1252. Null entries have
  // nowhere to go and are skipped.
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i]) *texts[i] = plat::Cp1252ToUtf8(narrow[i]);
  return hr;
}

// The nested interface object's first seven methods go to the outer object.
#define XMLWRAP_NESTED_DISPATCH(Outer, Nested)                                                                   \
  explicit Nested(Outer* o) : m_outer(o) {}                                                                   \
  HRESULT QueryInterface(REFIID riid, void** ppv) override {                                             \
    m_outer->Prologue();                                                                                 \
    return m_outer->QueryInterface(riid, ppv);                                                           \
  }                                                                                                      \
  ULONG AddRef() override {                                                                              \
    m_outer->Prologue();                                                                                 \
    return m_outer->AddRef();                                                                            \
  }                                                                                                      \
  ULONG Release() override {                                                                             \
    m_outer->Prologue();                                                                                 \
    return m_outer->Release();                                                                           \
  }                                                                                                      \
  HRESULT GetTypeInfoCount(UINT* c) override {                                                           \
    m_outer->Prologue();                                                                                 \
    return m_outer->GetTypeInfoCount(c);                                                                 \
  }                                                                                                      \
  HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override {                                          \
    m_outer->Prologue();                                                                                 \
    return m_outer->GetTypeInfo(i, l, t);                                                                \
  }                                                                                                      \
  HRESULT GetIDsOfNames(REFIID r, const std::string* n, UINT c, LCID l, DISPID* d) override {            \
    m_outer->Prologue();                                                                                 \
    return m_outer->GetIDsOfNames(r, n, c, l, d);                                                        \
  }                                                                                                      \
  HRESULT Invoke(DISPID id, REFIID r, LCID l, WORD f, DISPPARAMS* p, _variant_t* v, EXCEPINFO* e, UINT* a) \
      override {                                                                                         \
    m_outer->Prologue();                                                                                 \
    return m_outer->Invoke(id, r, l, f, p, v, e, a);                                                     \
  }                                                                                                      \
  Outer* m_outer;

#define XMLWRAP_HANDLER_COMMON(Cls, I)          \
 public:                                        \
  Cls();                                        \
  IUnknown* GetInterface() override;            \
  operator I*() { return &m_x##I; }             \
  void Prologue() { MethodPrologue(); }         \
  template <class Op>                           \
  HRESULT Call(std::vector<std::string*> t, Op&& op) { return CallOperation(std::move(t), std::forward<Op>(op)); }

// Receives the document's events. For one element the reader sends StartPrefixMapping for its
// declarations, then StartElement, the content, EndElement, and at last EndPrefixMapping.
class CVBSAXContentHandler : public CDispatchInterfaceImplementationWrapper {
  XMLWRAP_HANDLER_COMMON(CVBSAXContentHandler, IVBSAXContentHandler)
  virtual void SetRefDocumentLocator(CVBSAXLocator locator) = 0;
  virtual void StartDocument() = 0;
  virtual void EndDocument() = 0;
  // An empty prefix stands for the default namespace, as in xmlns="u". The reader sends this event
  // when its namespaces feature is on.
  virtual void StartPrefixMapping(std::string& prefix, std::string& uri) = 0;
  // Comes after EndElement of the element that declared the prefix, in the order of the
  // declarations.
  virtual void EndPrefixMapping(std::string& prefix) = 0;
  // With the namespaces feature off, uri and localName are empty and qName alone names the
  // element. The reader drops its own reference to the attributes right after the call, so keeping
  // them longer takes a reference.
  virtual void StartElement(std::string& uri, std::string& localName, std::string& qName,
                            CVBSAXAttributes attributes) = 0;
  virtual void EndElement(std::string& uri, std::string& localName, std::string& qName) = 0;
  // One run of text can arrive in several calls, for example around an entity reference, so
  // collect the pieces until the next element event.
  virtual void Characters(std::string& text) = 0;
  // The reader reports whitespace through Characters instead, so do not count on this operation to
  // filter blank text.
  virtual void IgnorableWhitespace(std::string& text) = 0;
  virtual void ProcessingInstruction(std::string& target, std::string& data) = 0;
  // Called for external entities and for names that the reader cannot resolve.
  virtual void SkippedEntity(std::string& name) = 0;

  // The object that the reader really sees. It is a member of the handler, so it needs no count of
  // its own and stays valid as long as the handler does.
  class XVBSAXContentHandler : public IVBSAXContentHandler {
   public:
    XMLWRAP_NESTED_DISPATCH(CVBSAXContentHandler, XVBSAXContentHandler)
    HRESULT putref_documentLocator(IVBSAXLocator* locator) override;
    HRESULT startDocument() override;
    HRESULT endDocument() override;
    HRESULT startPrefixMapping(std::string* prefix, std::string* uri) override;
    HRESULT endPrefixMapping(std::string* prefix) override;
    HRESULT startElement(std::string* uri, std::string* localName, std::string* qName,
                         IVBSAXAttributes* attributes) override;
    HRESULT endElement(std::string* uri, std::string* localName, std::string* qName) override;
    HRESULT characters(std::string* text) override;
    HRESULT ignorableWhitespace(std::string* text) override;
    HRESULT processingInstruction(std::string* target, std::string* data) override;
    HRESULT skippedEntity(std::string* name) override;
  } m_xIVBSAXContentHandler{this};
};

// Receives the declarations of elements, attributes and entities found in the DTD.
class CVBSAXDeclHandler : public CDispatchInterfaceImplementationWrapper {
  XMLWRAP_HANDLER_COMMON(CVBSAXDeclHandler, IVBSAXDeclHandler)
  virtual void ElementDecl(std::string& name, std::string& model) = 0;
  // valueDefault is "#REQUIRED", "#IMPLIED", "#FIXED" or empty; value holds the default text, if
  // there is one.
  virtual void AttributeDecl(std::string& elementName, std::string& attributeName, std::string& type,
                             std::string& valueDefault, std::string& value) = 0;
  // The name of a parameter entity arrives with a leading percent sign, so dt is reported as
  // "%dt".
  virtual void InternalEntityDecl(std::string& name, std::string& value) = 0;
  virtual void ExternalEntityDecl(std::string& name, std::string& publicId, std::string& systemId) = 0;

  class XVBSAXDeclHandler : public IVBSAXDeclHandler {
   public:
    XMLWRAP_NESTED_DISPATCH(CVBSAXDeclHandler, XVBSAXDeclHandler)
    HRESULT elementDecl(std::string* name, std::string* model) override;
    HRESULT attributeDecl(std::string* elementName, std::string* attributeName, std::string* type,
                          std::string* valueDefault, std::string* value) override;
    HRESULT internalEntityDecl(std::string* name, std::string* value) override;
    HRESULT externalEntityDecl(std::string* name, std::string* publicId, std::string* systemId) override;
  } m_xIVBSAXDeclHandler{this};
};

// Receives notations and the unparsed entities that refer to them.
class CVBSAXDTDHandler : public CDispatchInterfaceImplementationWrapper {
  XMLWRAP_HANDLER_COMMON(CVBSAXDTDHandler, IVBSAXDTDHandler)
  virtual void NotationDecl(std::string& name, std::string& publicId, std::string& systemId) = 0;
  virtual void UnparsedEntityDecl(std::string& name, std::string& publicId, std::string& systemId,
                                  std::string& notationName) = 0;

  class XVBSAXDTDHandler : public IVBSAXDTDHandler {
   public:
    XMLWRAP_NESTED_DISPATCH(CVBSAXDTDHandler, XVBSAXDTDHandler)
    HRESULT notationDecl(std::string* name, std::string* publicId, std::string* systemId) override;
    HRESULT unparsedEntityDecl(std::string* name, std::string* publicId, std::string* systemId,
                               std::string* notationName) override;
  } m_xIVBSAXDTDHandler{this};
};

// Receives what the content handler does not learn: the bounds of the DTD, entities and CDATA
// sections, and the comments.
class CVBSAXLexicalHandler : public CDispatchInterfaceImplementationWrapper {
  XMLWRAP_HANDLER_COMMON(CVBSAXLexicalHandler, IVBSAXLexicalHandler)
  virtual void StartDTD(std::string& name, std::string& publicId, std::string& systemId) = 0;
  virtual void EndDTD() = 0;
  virtual void StartEntity(std::string& name) = 0;
  virtual void EndEntity(std::string& name) = 0;
  // The section's text itself goes to the content handler's Characters, between StartCDATA and
  // EndCDATA.
  virtual void StartCDATA() = 0;
  virtual void EndCDATA() = 0;
  virtual void Comment(std::string& text) = 0;

  class XVBSAXLexicalHandler : public IVBSAXLexicalHandler {
   public:
    XMLWRAP_NESTED_DISPATCH(CVBSAXLexicalHandler, XVBSAXLexicalHandler)
    HRESULT startDTD(std::string* name, std::string* publicId, std::string* systemId) override;
    HRESULT endDTD() override;
    HRESULT startEntity(std::string* name) override;
    HRESULT endEntity(std::string* name) override;
    HRESULT startCDATA() override;
    HRESULT endCDATA() override;
    HRESULT comment(std::string* text) override;
  } m_xIVBSAXLexicalHandler{this};
};

class CVBSAXEntityResolver : public CDispatchInterfaceImplementationWrapper {
  XMLWRAP_HANDLER_COMMON(CVBSAXEntityResolver, IVBSAXEntityResolver)
  virtual _variant_t ResolveEntity(std::string& publicId, std::string& systemId) = 0;

  class XVBSAXEntityResolver : public IVBSAXEntityResolver {
   public:
    XMLWRAP_NESTED_DISPATCH(CVBSAXEntityResolver, XVBSAXEntityResolver)
    HRESULT resolveEntity(std::string* publicId, std::string* systemId, _variant_t* input) override;
  } m_xIVBSAXEntityResolver{this};
};

// The reader calls FatalError at most once for a parse, when the document is not well formed, and
// ignores the result: an exception thrown there does not replace the parse error.
class CVBSAXErrorHandler : public CDispatchInterfaceImplementationWrapper {
  XMLWRAP_HANDLER_COMMON(CVBSAXErrorHandler, IVBSAXErrorHandler)
  virtual void Error(CVBSAXLocator locator, std::string& message, long code) = 0;
  virtual void FatalError(CVBSAXLocator locator, std::string& message, long code) = 0;
  virtual void IgnorableWarning(CVBSAXLocator locator, std::string& message, long code) = 0;

  class XVBSAXErrorHandler : public IVBSAXErrorHandler {
   public:
    XMLWRAP_NESTED_DISPATCH(CVBSAXErrorHandler, XVBSAXErrorHandler)
    HRESULT error(IVBSAXLocator* locator, std::string* message, long code) override;
    HRESULT fatalError(IVBSAXLocator* locator, std::string* message, long code) override;
    HRESULT ignorableWarning(IVBSAXLocator* locator, std::string* message, long code) override;
  } m_xIVBSAXErrorHandler{this};
};

// Links a filter to the reader it stands in front of: SetRefParent receives a wrapper object,
// while GetParent hands back the bare interface pointer.
class CVBSAXXMLFilter : public CDispatchInterfaceImplementationWrapper {
  XMLWRAP_HANDLER_COMMON(CVBSAXXMLFilter, IVBSAXXMLFilter)
  virtual IVBSAXXMLReader* GetParent() = 0;
  virtual void SetRefParent(CVBSAXXMLReader parent) = 0;

  class XVBSAXXMLFilter : public IVBSAXXMLFilter {
   public:
    XMLWRAP_NESTED_DISPATCH(CVBSAXXMLFilter, XVBSAXXMLFilter)
    HRESULT get_parent(IVBSAXXMLReader** parent) override;
    HRESULT putref_parent(IVBSAXXMLReader* parent) override;
  } m_xIVBSAXXMLFilter{this};
};
