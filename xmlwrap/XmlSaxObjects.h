// The library's SAX objects: the reader (on libxml2's SAX2 parser), the
// writer that turns SAX events into XML text, the attribute collection and
// the locator. Internal to the library.
#pragma once
#include <string>
#include <vector>

#include "xmlwrap/XmlDomObjects.h"

namespace xmlwrap_impl {

// Declared ahead only so that SaxReaderObj can name it as a friend. The friendship lets its code
// reach the reader's private handler slots and flags.
struct SaxCallbacks;

// An ordered, editable attribute list. ISAXAttributes gives the reading side and IMXAttributes the
// editing side, both over the same m_items, so a change made through one interface shows through
// the other. The private destructor rules out stack instances and outside deletes; lifetime runs
// through AddRef and Release.
class SaxAttributesObj final : public ISAXAttributes, public IMXAttributes {
 public:
  // One attribute. Its place in the vector is the index that the interface methods take, so an
  // index holds only until the list is reordered or shortened.
  struct Attr {
    std::string uri, localName, qName, type, value;
  };
  SaxAttributesObj() = default;
  static SaxAttributesObj* From(IUnknown* p);
  // Hands out the live vector, not a copy. Edits skip the index checks, and the reference is good
  // only while the object is alive.
  std::vector<Attr>& Items() { return m_items; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  // A plain increment with no locking, so calls that share an object across threads need outside
  // synchronisation.
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;

  HRESULT get_length(long* length) override;
  HRESULT getURI(int index, std::string* uri) override;
  HRESULT getLocalName(int index, std::string* name) override;
  HRESULT getQName(int index, std::string* name) override;
  HRESULT getIndexFromName(const std::string& uri, const std::string& localName, int* index) override;
  HRESULT getIndexFromQName(const std::string& qName, int* index) override;
  HRESULT getType(int index, std::string* type) override;
  HRESULT getTypeFromName(const std::string& uri, const std::string& localName, std::string* type) override;
  HRESULT getTypeFromQName(const std::string& qName, std::string* type) override;
  HRESULT getValue(int index, std::string* value) override;
  HRESULT getValueFromName(const std::string& uri, const std::string& localName, std::string* value) override;
  HRESULT getValueFromQName(const std::string& qName, std::string* value) override;

  HRESULT addAttribute(const std::string& uri, const std::string& localName, const std::string& qName,
                       const std::string& type, const std::string& value) override;
  HRESULT addAttributeFromIndex(_variant_t attributes, int index) override;
  HRESULT clear() override;
  HRESULT removeAttribute(int index) override;
  HRESULT setAttribute(int index, const std::string& uri, const std::string& localName, const std::string& qName,
                       const std::string& type, const std::string& value) override;
  HRESULT setAttributes(_variant_t attributes) override;
  HRESULT setLocalName(int index, const std::string& name) override;
  HRESULT setQName(int index, const std::string& name) override;
  HRESULT setType(int index, const std::string& type) override;
  HRESULT setURI(int index, const std::string& uri) override;
  HRESULT setValue(int index, const std::string& value) override;

 private:
  ~SaxAttributesObj() = default;
  // The sign is tested before the cast because size_t cannot hold a negative number. With three
  // items, 0 to 2 pass while -1 and 3 fail; an empty list accepts no index.
  bool Valid(int index) const { return index >= 0 && static_cast<size_t>(index) < m_items.size(); }
  int Find(const std::string& uri, const std::string& localName) const;
  int FindQ(const std::string& qName) const;
  std::vector<Attr> m_items;
  // Starts at 0, not 1: a new object belongs to nobody until the first AddRef. A Release before
  // that would wrap the unsigned count.
  ULONG m_refs = 0;
};

class SaxReaderObj final : public ISAXXMLReader, public IMXReaderControl {
 public:
  SaxReaderObj() = default;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;

  // VARIANT_BOOL spells true as -1, while the flags behind features are bool and convert to 1.
  // Values crossing this boundary need mapping to VARIANT_TRUE or VARIANT_FALSE, not plain
  // assignment.
  HRESULT getFeature(const std::string& name, VARIANT_BOOL* value) override;
  HRESULT putFeature(const std::string& name, VARIANT_BOOL value) override;
  HRESULT getProperty(const std::string& name, _variant_t* value) override;
  HRESULT putProperty(const std::string& name, _variant_t value) override;
  HRESULT get_entityResolver(IVBSAXEntityResolver** resolver) override;
  HRESULT putref_entityResolver(IVBSAXEntityResolver* resolver) override;
  // By COM convention, an interface pointer returned through an out parameter carries its own
  // reference, which the caller releases.
  HRESULT get_contentHandler(IVBSAXContentHandler** handler) override;
  HRESULT putref_contentHandler(IVBSAXContentHandler* handler) override;
  HRESULT get_dtdHandler(IVBSAXDTDHandler** handler) override;
  HRESULT putref_dtdHandler(IVBSAXDTDHandler* handler) override;
  HRESULT get_errorHandler(IVBSAXErrorHandler** handler) override;
  HRESULT putref_errorHandler(IVBSAXErrorHandler* handler) override;
  HRESULT get_baseURL(std::string* url) override;
  HRESULT put_baseURL(const std::string& url) override;
  HRESULT get_secureBaseURL(std::string* url) override;
  HRESULT put_secureBaseURL(const std::string& url) override;
  HRESULT parse(_variant_t input) override;
  HRESULT parseURL(const std::string& url) override;

  HRESULT abort() override;
  HRESULT resume() override;
  HRESULT suspend() override;

  // Public, so code that is neither a member nor a friend can name the type. It is incomplete
  // here, so only pointers and references to it work until it is defined.
  struct Run;

 private:
  friend struct SaxCallbacks;
  // Not defaulted, unlike the destructors of the other two objects: the handler slots are raw
  // pointers, which drop no reference by themselves.
  ~SaxReaderObj();
  HRESULT ParseText(const std::string& text, const std::string& url, bool fromText);
  template <class I>
  static void Set(I*& slot, I* p) {
    if (p) p->AddRef();
    if (slot) slot->Release();
    slot = p;
  }
  ULONG m_refs = 0;
  // The handler slots must start null, because Set releases whatever non-null value it finds in
  // them.
  IVBSAXContentHandler* m_content = nullptr;
  IVBSAXDTDHandler* m_dtd = nullptr;
  IVBSAXErrorHandler* m_error = nullptr;
  IVBSAXEntityResolver* m_resolver = nullptr;
  // SAX2 treats the lexical and declaration handlers as properties, so these two slots have no get
  // and putref pair like the four above.
  IVBSAXLexicalHandler* m_lexical = nullptr;
  IVBSAXDeclHandler* m_decl = nullptr;
  std::string m_baseUrl, m_secureBaseUrl;
  // These two starting values match the SAX2 defaults: namespace processing on, prefix reporting
  // off.
  bool m_namespaces = true;
  bool m_namespacePrefixes = false;
  // Belongs to the reader, not to a single parse, so it keeps its value between parses until code
  // assigns it.
  bool m_aborted = false;
};

// One object takes every kind of SAX event, so content, lexical, declaration and DTD events can
// land in one m_text in arrival order. Each base has its own subobject, so a pointer must be cast
// to the exact interface asked for; the single AddRef and Release pair serves them all with one
// count.
class SaxWriterObj final : public IMXWriter,
                           public ISAXContentHandler,
                           public ISAXLexicalHandler,
                           public ISAXDeclHandler,
                           public ISAXDTDHandler,
                           public ISAXErrorHandler {
 public:
  SaxWriterObj() = default;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;
  // IDispatch: the writer is driven through its interfaces only.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, const std::string* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, _variant_t* result,
                 EXCEPINFO* excep, UINT* argErr) override;

  HRESULT put_output(_variant_t destination) override;
  HRESULT get_output(_variant_t* destination) override;
  HRESULT put_encoding(const std::string& encoding) override;
  HRESULT get_encoding(std::string* encoding) override;
  HRESULT put_byteOrderMark(VARIANT_BOOL v) override;
  HRESULT get_byteOrderMark(VARIANT_BOOL* v) override;
  HRESULT put_indent(VARIANT_BOOL v) override;
  HRESULT get_indent(VARIANT_BOOL* v) override;
  HRESULT put_standalone(VARIANT_BOOL v) override;
  HRESULT get_standalone(VARIANT_BOOL* v) override;
  // An XML declaration can only stand at the very start of a document, so this setting, like
  // version, encoding and standalone, matters only before that point is written.
  HRESULT put_omitXMLDeclaration(VARIANT_BOOL v) override;
  HRESULT get_omitXMLDeclaration(VARIANT_BOOL* v) override;
  HRESULT put_version(const std::string& version) override;
  HRESULT get_version(std::string* version) override;
  HRESULT put_disableOutputEscaping(VARIANT_BOOL v) override;
  HRESULT get_disableOutputEscaping(VARIANT_BOOL* v) override;
  HRESULT flush() override;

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

  HRESULT startDTD(std::string* name, std::string* publicId, std::string* systemId) override;
  HRESULT endDTD() override;
  HRESULT startEntity(std::string* name) override;
  HRESULT endEntity(std::string* name) override;
  HRESULT startCDATA() override;
  HRESULT endCDATA() override;
  HRESULT comment(std::string* text) override;

  HRESULT elementDecl(std::string* name, std::string* model) override;
  HRESULT attributeDecl(std::string* elementName, std::string* attributeName, std::string* type,
                        std::string* valueDefault, std::string* value) override;
  HRESULT internalEntityDecl(std::string* name, std::string* value) override;
  HRESULT externalEntityDecl(std::string* name, std::string* publicId, std::string* systemId) override;

  HRESULT notationDecl(std::string* name, std::string* publicId, std::string* systemId) override;
  HRESULT unparsedEntityDecl(std::string* name, std::string* publicId, std::string* systemId,
                             std::string* notationName) override;

  HRESULT error(IVBSAXLocator* locator, std::string* message, long code) override;
  HRESULT fatalError(IVBSAXLocator* locator, std::string* message, long code) override;
  HRESULT ignorableWarning(IVBSAXLocator* locator, std::string* message, long code) override;

 private:
  ~SaxWriterObj() = default;
  // At startElement it is not yet known whether content follows: "<a" may end as "<a>" or "<a/>",
  // and only the next event decides.
  void CloseStartTag();
  // Whitespace next to character data is part of an XML document's content, so line breaks cannot
  // be added freely around text.
  void Indent();
  // The flag exists because XML's needs differ by place: a double quote is harmless in text but
  // ends a double-quoted attribute value, while "&" and "<" need escaping in both. Being const, it
  // returns a new string and leaves the writer's state alone.
  std::string Escape(const std::string& s, bool attribute) const;
  ULONG m_refs = 0;
  _variant_t m_output;
  std::string m_text;
  // Only a name. m_text is a std::string of bytes whatever this says, so do not infer its layout
  // from here.
  std::string m_encoding = "UTF-16";
  std::string m_version = "1.0";
  bool m_bom = true, m_indent = false, m_standalone = false, m_omitDecl = false, m_noEscape = false;
  // State carried from one event to the next, since a SAX event does not say what came before it.
  // Inside a CDATA section, for instance, "&" is literal and escaping it would alter the data.
  bool m_startOpen = false, m_inCdata = false, m_inDtd = false, m_lastWasText = false;
  int m_depth = 0;
};

}  // namespace xmlwrap_impl
