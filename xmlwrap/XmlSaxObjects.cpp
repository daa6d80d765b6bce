/*
 * Turns XML text into SAX events with libxml2, holds editable attribute lists, and turns events
 * back into XML text. A parse enters through parse or parseURL and ends in ParseText, which fills
 * a table of callbacks and runs the parser to its end. The callbacks find the state of the parse
 * through the parser context, convert the data to strings and call the handlers set on the reader.
 * The first failing answer is kept in that state and stops the parser. Handlers and features
 * therefore have to be set before the parse starts. The writer implements the handler interfaces
 * itself, so it can be set as a reader's handler; it collects text and can load it into a DOM
 * document at the end.
 */
#include "xmlwrap/XmlSaxObjects.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace xmlwrap_impl {

namespace {
// libxml2 passes null for absent names and ids; they become empty strings, so a handler cannot
// tell absent from empty.
std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }
// For text that is not terminated at its end, such as character data inside the parser's buffer,
// where the length alone marks the end.
std::string S(const xmlChar* s, int len) {
  return s ? std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(len)) : std::string();
}
// Declared early and defined further down, once the state structure it writes to is complete.
void CaptureFirst(void* ctx, xmlErrorPtr e);

// The reader's locator: line and column of the parser while it runs.
class SaxLocatorObj final : public IVBSAXLocator {
 public:
  // The count begins at 0, so the creator must call AddRef before handing the object out.
  explicit SaxLocatorObj(std::string systemId) : m_systemId(std::move(systemId)) {}
  // The context is borrowed. Fix or Detach must run before it is freed, because the getters read
  // from it.
  void Attach(xmlParserCtxtPtr ctxt) { m_ctxt = ctxt; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IVBSAXLocator) {
      *ppv = static_cast<IVBSAXLocator*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // The new count is copied first, since the member is gone once the object has been deleted.
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  // Asks the parser while attached and falls back to the stored position afterwards.
  HRESULT get_columnNumber(long* column) override {
    *column = m_ctxt ? xmlSAX2GetColumnNumber(m_ctxt) : m_column;
    return S_OK;
  }
  HRESULT get_lineNumber(long* line) override {
    *line = m_ctxt ? xmlSAX2GetLineNumber(m_ctxt) : m_line;
    return S_OK;
  }
  // No public id is kept, so the answer is an empty string.
  HRESULT get_publicId(std::string* id) override {
    id->clear();
    return S_OK;
  }
  HRESULT get_systemId(std::string* id) override {
    *id = m_systemId;
    return S_OK;
  }
  // Stays at a given position (where an error was found).
  void Fix(long line, long column) {
    // With the context cleared, the getters answer from the stored values, and a later Detach
    // finds nothing to save and leaves the error position alone.
    m_ctxt = nullptr;
    m_line = line;
    m_column = column;
  }
  // Keeps the last position once the parser is gone.
  void Detach() {
    // The position has to be read before the pointer is dropped. A handler may still hold a
    // reference and ask for it after the parse.
    if (m_ctxt) {
      m_line = xmlSAX2GetLineNumber(m_ctxt);
      m_column = xmlSAX2GetColumnNumber(m_ctxt);
    }
    m_ctxt = nullptr;
  }

 private:
  // Private, so that Release is the way to destroy a locator; one on the stack would not compile.
  ~SaxLocatorObj() = default;
  xmlParserCtxtPtr m_ctxt = nullptr;
  std::string m_systemId;
  long m_line = 0, m_column = 0;
  ULONG m_refs = 0;
};

// Gives the DTD keyword of a libxml2 attribute type. Enumerations have no keyword and yield an
// empty string; AttributeDecl builds their text from the list of values.
const char* AttrTypeName(int t) {
  switch (t) {
    case XML_ATTRIBUTE_CDATA: return "CDATA";
    case XML_ATTRIBUTE_ID: return "ID";
    case XML_ATTRIBUTE_IDREF: return "IDREF";
    case XML_ATTRIBUTE_IDREFS: return "IDREFS";
    case XML_ATTRIBUTE_ENTITY: return "ENTITY";
    case XML_ATTRIBUTE_ENTITIES: return "ENTITIES";
    case XML_ATTRIBUTE_NMTOKEN: return "NMTOKEN";
    case XML_ATTRIBUTE_NMTOKENS: return "NMTOKENS";
    case XML_ATTRIBUTE_NOTATION: return "NOTATION";
    default: return "";
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// Attributes

SaxAttributesObj* SaxAttributesObj::From(IUnknown* p) {
  // Recovers the implementing object from an interface pointer. The result is null for a null
  // pointer or an object of another class, and no reference is added.
  return p ? dynamic_cast<SaxAttributesObj*>(p) : nullptr;
}

HRESULT SaxAttributesObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The object has several interface bases at different addresses, so each cast must name the
  // requested one. IUnknown is served through one fixed base, because COM compares that pointer to
  // decide whether two interfaces belong to the same object.
  if (riid == IID_IUnknown || riid == IID_IMXAttributes) *ppv = static_cast<IMXAttributes*>(this);
  else if (riid == IID_IVBSAXAttributes) *ppv = static_cast<IVBSAXAttributes*>(this);
  else if (riid == IID_ISAXAttributes) *ppv = static_cast<ISAXAttributes*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}
ULONG SaxAttributesObj::Release() {
  ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}
// Linear search with an exact match on both parts. The first match wins if an attribute was added
// twice, and -1 means not found.
int SaxAttributesObj::Find(const std::string& uri, const std::string& localName) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].uri == uri && m_items[i].localName == localName) return static_cast<int>(i);
  return -1;
}
int SaxAttributesObj::FindQ(const std::string& qName) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].qName == qName) return static_cast<int>(i);
  return -1;
}
HRESULT SaxAttributesObj::get_length(long* length) {
  *length = static_cast<long>(m_items.size());
  return S_OK;
}
// Generates the getters by index. The lookups by name pass the result of Find straight in, so
// Valid has to refuse -1; that is how an unknown name becomes E_INVALIDARG.
#define XMLWRAP_ATTR_GET(fn, field)                      \
  HRESULT SaxAttributesObj::fn(int index, std::string* out) { \
    if (!Valid(index)) return E_INVALIDARG;              \
    *out = m_items[index].field;                         \
    return S_OK;                                         \
  }
XMLWRAP_ATTR_GET(getURI, uri)
XMLWRAP_ATTR_GET(getLocalName, localName)
XMLWRAP_ATTR_GET(getQName, qName)
XMLWRAP_ATTR_GET(getType, type)
XMLWRAP_ATTR_GET(getValue, value)
#undef XMLWRAP_ATTR_GET
HRESULT SaxAttributesObj::getIndexFromName(const std::string& uri, const std::string& localName, int* index) {
  *index = Find(uri, localName);
  // On failure the caller's index has already been set to -1.
  return *index < 0 ? E_INVALIDARG : S_OK;
}
HRESULT SaxAttributesObj::getIndexFromQName(const std::string& qName, int* index) {
  *index = FindQ(qName);
  return *index < 0 ? E_INVALIDARG : S_OK;
}
HRESULT SaxAttributesObj::getTypeFromName(const std::string& uri, const std::string& localName, std::string* type) {
  return getType(Find(uri, localName), type);
}
HRESULT SaxAttributesObj::getTypeFromQName(const std::string& qName, std::string* type) { return getType(FindQ(qName), type); }
HRESULT SaxAttributesObj::getValueFromName(const std::string& uri, const std::string& localName, std::string* value) {
  return getValue(Find(uri, localName), value);
}
HRESULT SaxAttributesObj::getValueFromQName(const std::string& qName, std::string* value) {
  return getValue(FindQ(qName), value);
}
HRESULT SaxAttributesObj::addAttribute(const std::string& uri, const std::string& localName, const std::string& qName,
                                       const std::string& type, const std::string& value) {
  // Appended without a search for an existing entry of the same name, so duplicates are possible.
  m_items.push_back({uri, localName, qName, type, value});
  return S_OK;
}
// Copies one attribute from another list, which may be a foreign implementation: just the
// interface is used. Variants without an object, or with one that lacks the interface, are
// refused.
HRESULT SaxAttributesObj::addAttributeFromIndex(_variant_t attributes, int index) {
  IVBSAXAttributes* a = nullptr;
  if ((attributes.vt != VT_UNKNOWN && attributes.vt != VT_DISPATCH) || !attributes.punkVal ||
      FAILED(attributes.punkVal->QueryInterface(IID_IVBSAXAttributes, reinterpret_cast<void**>(&a))))
    return E_INVALIDARG;
  // Filled in a local first, so that a getter that fails halfway leaves this list unchanged.
  Attr at;
  HRESULT hr = a->getURI(index, &at.uri);
  if (SUCCEEDED(hr)) hr = a->getLocalName(index, &at.localName);
  if (SUCCEEDED(hr)) hr = a->getQName(index, &at.qName);
  if (SUCCEEDED(hr)) hr = a->getType(index, &at.type);
  if (SUCCEEDED(hr)) hr = a->getValue(index, &at.value);
  // Gives back the reference from QueryInterface on success and failure alike, before the result
  // is looked at.
  a->Release();
  if (FAILED(hr)) return hr;
  m_items.push_back(at);
  return S_OK;
}
HRESULT SaxAttributesObj::clear() {
  m_items.clear();
  return S_OK;
}
HRESULT SaxAttributesObj::removeAttribute(int index) {
  if (!Valid(index)) return E_INVALIDARG;
  // Later entries move down by one: after removing index 1 of four, the former 2 and 3 are at 1
  // and 2. Loops that remove entries should run backwards.
  m_items.erase(m_items.begin() + index);
  return S_OK;
}
HRESULT SaxAttributesObj::setAttribute(int index, const std::string& uri, const std::string& localName,
                                       const std::string& qName, const std::string& type, const std::string& value) {
  if (!Valid(index)) return E_INVALIDARG;
  m_items[index] = {uri, localName, qName, type, value};
  return S_OK;
}
// Replaces the whole list with a copy of another one. The copy is completed before the old entries
// go, so a failure keeps them, and passing this same object works too.
HRESULT SaxAttributesObj::setAttributes(_variant_t attributes) {
  IVBSAXAttributes* a = nullptr;
  if ((attributes.vt != VT_UNKNOWN && attributes.vt != VT_DISPATCH) || !attributes.punkVal ||
      FAILED(attributes.punkVal->QueryInterface(IID_IVBSAXAttributes, reinterpret_cast<void**>(&a))))
    return E_INVALIDARG;
  long n = 0;
  a->get_length(&n);
  std::vector<Attr> items;
  HRESULT hr = S_OK;
  for (int i = 0; i < n && SUCCEEDED(hr); ++i) {
    Attr at;
    hr = a->getURI(i, &at.uri);
    if (SUCCEEDED(hr)) hr = a->getLocalName(i, &at.localName);
    if (SUCCEEDED(hr)) hr = a->getQName(i, &at.qName);
    if (SUCCEEDED(hr)) hr = a->getType(i, &at.type);
    if (SUCCEEDED(hr)) hr = a->getValue(i, &at.value);
    // Also adds the entry whose getter failed, which does no harm, since the loop ends and the
    // list is dropped by the return below.
    items.push_back(at);
  }
  a->Release();
  if (FAILED(hr)) return hr;
  m_items = items;
  return S_OK;
}
// Generates the setters for single fields of an existing entry. They cannot add one: an index that
// is not valid gives E_INVALIDARG.
#define XMLWRAP_ATTR_SET(fn, field)                                 \
  HRESULT SaxAttributesObj::fn(int index, const std::string& v) { \
    if (!Valid(index)) return E_INVALIDARG;                         \
    m_items[index].field = v;                                       \
    return S_OK;                                                    \
  }
XMLWRAP_ATTR_SET(setLocalName, localName)
XMLWRAP_ATTR_SET(setQName, qName)
XMLWRAP_ATTR_SET(setType, type)
XMLWRAP_ATTR_SET(setURI, uri)
XMLWRAP_ATTR_SET(setValue, value)
#undef XMLWRAP_ATTR_SET

// ---------------------------------------------------------------------------
// Reader

// State of one parse, reached from libxml2's callbacks.
struct SaxReaderObj::Run {
  SaxReaderObj* reader = nullptr;
  // The main parser of this run. Inner compares against it to recognise events of other parsers.
  xmlParserCtxtPtr ctxt = nullptr;
  // ParseText holds the reference and releases it after the parse.
  SaxLocatorObj* locator = nullptr;
  // The first failure reported by a handler; later ones do not overwrite it.
  HRESULT result = S_OK;
  // Gets one entry per start event, even an empty one, so that the matching end event can simply
  // pop the last.
  std::vector<std::vector<std::string>> prefixes;  // prefixes declared per open element
  bool firstSet = false;
  xmlError first{};  // the first error of the parse
  // xmlCopyError allocates strings inside the copy, which must be freed once, and just if a copy
  // was made.
  ~Run() {
    if (firstSet) xmlResetError(&first);
  }

  bool Failed() const { return FAILED(result); }
  // Records the code and tells libxml2 to stop. Callbacks can still arrive while the parser winds
  // down, which is why they test Failed before calling a handler.
  void Fail(HRESULT hr) {
    if (!FAILED(result)) result = hr;
    xmlStopParser(ctxt);
  }
  // Wraps the handler calls made by the callbacks. A success code other than S_OK, such as
  // S_FALSE, does not stop the parse.
  void Call(HRESULT hr) {
    if (FAILED(hr)) Fail(hr);
  }
};

namespace {
// Relies on ParseText making the parser context its own user data and storing the Run in _private.
SaxReaderObj::Run* RunOf(void* ctx) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  return static_cast<SaxReaderObj::Run*>(ctxt->_private);
}
// libxml2 checks an entity's text once in a parser of its own; the events of
// that check are not the document's.
bool Inner(void* ctx) {
  // A context without a Run, or one that carries the Run of another parser, counts as inner.
  auto* r = RunOf(ctx);
  return !r || r->ctxt != static_cast<xmlParserCtxtPtr>(ctx);
}
}  // namespace

// Callbacks: libxml2's own SAX2 handlers still record the DTD (so that
// internal entities can be expanded), the user's handlers get the events.
struct SaxCallbacks {
  static IVBSAXContentHandler* Content(void* ctx);
  static void StartDocument(void* ctx) {
    // Runs before the checks because it creates the document in which the DTD and its entities are
    // recorded.
    xmlSAX2StartDocument(ctx);
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed()) return;
    if (auto* h = Content(ctx)) {
      // The handler gets the locator before the first event, so it can ask for positions from
      // startDocument on. If it refuses the locator, startDocument is not sent.
      r->Call(h->putref_documentLocator(r->locator));
      if (!r->Failed()) r->Call(h->startDocument());
    }
  }
  static void EndDocument(void* ctx) {
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed()) return;
    if (auto* h = Content(ctx)) r->Call(h->endDocument());
  }
  // namespaces holds pairs of prefix and URI. attributes holds five pointers for each attribute:
  // local name, prefix, URI, and the start and end of the value.
  static void StartElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI,
                             int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int,
                             const xmlChar** attributes) {
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed()) return;
    auto* h = Content(ctx);
    std::vector<std::string> declared;
    // The local reference keeps the list alive during the call. The Release at the end frees it
    // unless the handler took a reference.
    auto* attrs = new SaxAttributesObj();
    attrs->AddRef();
    // Without a content handler nobody needs the declarations, so the loop does not run.
    for (int i = 0; i < nb_namespaces && h; ++i) {
      std::string p = S(namespaces[2 * i]);
      std::string u = S(namespaces[2 * i + 1]);
      declared.push_back(p);
      if (r->reader->m_namespaces) {
        // The handler may change the strings it receives. It gets copies, so the recorded prefix
        // and the attribute built from it keep the document's own text.
        std::string pp = p, uu = u;
        r->Call(h->startPrefixMapping(&pp, &uu));
        if (r->Failed()) break;
      }
      // Declarations also appear as attributes when asked for, or when namespaces are off and they
      // would otherwise be lost. xmlns:a="u" gives local name "a" and qualified name "xmlns:a";
      // xmlns="u" gives "xmlns" for both.
      if (r->reader->m_namespacePrefixes || !r->reader->m_namespaces)
        attrs->Items().push_back({"", p.empty() ? "xmlns" : p, p.empty() ? "xmlns" : "xmlns:" + p, "CDATA", u});
    }
    for (int i = 0; i < nb_attributes; ++i) {
      const xmlChar** a = attributes + 5 * i;
      std::string local = S(a[0]);
      std::string pre = S(a[1]);
      // The value is not terminated, so its length comes from the two pointers.
      std::string value(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
      // Entity and character references in values arrive unexpanded here.
      xmlChar* decoded = xmlStringLenDecodeEntities(static_cast<xmlParserCtxtPtr>(ctx), a[3],
                                                    static_cast<int>(a[4] - a[3]), XML_SUBSTITUTE_REF, 0, 0, 0);
      // If decoding yields nothing, the raw text from above stays in use.
      if (decoded) {
        value = S(decoded);
        xmlFree(decoded);
      }
      attrs->Items().push_back(
          {r->reader->m_namespaces ? S(a[2]) : "", local, pre.empty() ? local : pre + ":" + local, "CDATA", value});
    }
    // Pushed even when empty or without a handler, because EndElementNs pops one entry per
    // element.
    r->prefixes.push_back(declared);
    if (h && !r->Failed()) {
      // For <a:b> with namespaces on, the handler gets local name "b" and qualified name "a:b";
      // with namespaces off, the first two strings are empty and "a:b" remains.
      std::string uri = r->reader->m_namespaces ? S(URI) : "";
      std::string local = r->reader->m_namespaces ? S(localname) : "";
      std::string qn = prefix ? S(prefix) + ":" + S(localname) : S(localname);
      r->Call(h->startElement(&uri, &local, &qn, static_cast<IVBSAXAttributes*>(attrs)));
    }
    attrs->Release();
  }
  static void EndElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI) {
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed()) return;
    auto* h = Content(ctx);
    if (h) {
      std::string uri = r->reader->m_namespaces ? S(URI) : "";
      std::string local = r->reader->m_namespaces ? S(localname) : "";
      std::string qn = prefix ? S(prefix) + ":" + S(localname) : S(localname);
      r->Call(h->endElement(&uri, &local, &qn));
    }
    // The entry is popped whether or not a handler is set, to stay in step with the pushes. The
    // mappings end after endElement, mirroring their start before startElement.
    if (!r->prefixes.empty()) {
      auto declared = r->prefixes.back();
      r->prefixes.pop_back();
      if (h && r->reader->m_namespaces)
        for (auto& p : declared) {
          if (r->Failed()) break;
          r->Call(h->endPrefixMapping(&p));
        }
    }
  }
  static void Characters(void* ctx, const xmlChar* ch, int len) {
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed()) return;
    if (auto* h = Content(ctx)) {
      // The text gets its own string because the buffer has no terminator and the handler may
      // modify what it receives.
      std::string t = S(ch, len);
      r->Call(h->characters(&t));
    }
  }
  static void IgnorableWhitespace(void* ctx, const xmlChar* ch, int len) {
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed()) return;
    if (auto* h = Content(ctx)) {
      std::string t = S(ch, len);
      r->Call(h->ignorableWhitespace(&t));
    }
  }
  static void ProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed()) return;
    if (auto* h = Content(ctx)) {
      std::string t = S(target), d = S(data);
      r->Call(h->processingInstruction(&t, &d));
    }
  }
  // Reached because ParseText turns replacement off. The name is looked up in the document's DTD
  // first, then among the entities predefined by XML.
  static void Reference(void* ctx, const xmlChar* name) {
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed()) return;
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    xmlEntityPtr e = ctxt->myDoc ? xmlGetDocEntity(ctxt->myDoc, name) : nullptr;
    if (!e) e = xmlGetPredefinedEntity(name);
    auto* h = Content(ctx);
    // Without a content handler the reference is dropped altogether, including startEntity and
    // endEntity for a lexical handler.
    if (!h) return;
    // With e declared as "abc", the reference &e; produces startEntity, characters with "abc" and
    // endEntity. Markup inside the entity is part of that text and does not become element events.
    if (e && e->etype == XML_INTERNAL_GENERAL_ENTITY && e->content) {
      // An internal entity arrives as its text.
      std::string t = S(e->content);
      if (r->reader->m_lexical) {
        std::string n = S(name);
        r->Call(r->reader->m_lexical->startEntity(&n));
      }
      if (!r->Failed()) r->Call(h->characters(&t));
      if (!r->Failed() && r->reader->m_lexical) {
        std::string n = S(name);
        r->Call(r->reader->m_lexical->endEntity(&n));
      }
    } else if (e && e->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
      std::string t = S(e->content);
      r->Call(h->characters(&t));
    } else {
      // External entities are never loaded: the reader reports them skipped.
      std::string n = S(name);
      r->Call(h->skippedEntity(&n));
    }
  }
  static void Comment(void* ctx, const xmlChar* value) {
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed() || !r->reader->m_lexical) return;
    std::string t = S(value);
    r->Call(r->reader->m_lexical->comment(&t));
  }
  // Sends up to three events in a fixed order. A failure in one suppresses those after it, and
  // without a lexical handler the text arrives like other character data.
  static void CdataBlock(void* ctx, const xmlChar* value, int len) {
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed()) return;
    if (r->reader->m_lexical) r->Call(r->reader->m_lexical->startCDATA());
    if (!r->Failed())
      if (auto* h = Content(ctx)) {
        std::string t = S(value, len);
        r->Call(h->characters(&t));
      }
    if (!r->Failed() && r->reader->m_lexical) r->Call(r->reader->m_lexical->endCDATA());
  }
  static void InternalSubset(void* ctx, const xmlChar* name, const xmlChar* ExternalID, const xmlChar* SystemID) {
    // Creates the DTD node that later declarations are attached to, and that ExternalSubset tests,
    // so it must run even when there is no lexical handler.
    xmlSAX2InternalSubset(ctx, name, ExternalID, SystemID);
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed() || !r->reader->m_lexical) return;
    std::string n = S(name), p = S(ExternalID), s = S(SystemID);
    r->Call(r->reader->m_lexical->startDTD(&n, &p, &s));
  }
  // Called once the internal subset is over; the external subset is never loaded.
  static void ExternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed() || !r->reader->m_lexical) return;
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // The DTD node exists if a DOCTYPE was seen, so endDTD is sent just for documents that also
    // had a startDTD.
    if (ctxt->myDoc && ctxt->myDoc->intSubset) r->Call(r->reader->m_lexical->endDTD());
  }
  static void EntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                         xmlChar* content) {
    // Must come first and regardless of handlers: Reference finds an entity later because it was
    // recorded here.
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed()) return;
    std::string n = S(name), p = S(publicId), s = S(systemId), c = S(content);
    if (type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY) {
      // The percent sign separates parameter entities from general ones, which may have the same
      // name.
      if (type == XML_INTERNAL_PARAMETER_ENTITY) n = "%" + n;
      if (r->reader->m_decl) r->Call(r->reader->m_decl->internalEntityDecl(&n, &c));
    } else if (type == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY) {
      // For an unparsed entity the content argument is passed on as the name of the notation.
      if (r->reader->m_dtd) r->Call(r->reader->m_dtd->unparsedEntityDecl(&n, &p, &s, &c));
    } else {
      if (type == XML_EXTERNAL_PARAMETER_ENTITY) n = "%" + n;
      if (r->reader->m_decl) r->Call(r->reader->m_decl->externalEntityDecl(&n, &p, &s));
    }
  }
  static void UnparsedEntityDecl(void* ctx, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId,
                                 const xmlChar* notationName) {
    xmlSAX2UnparsedEntityDecl(ctx, name, publicId, systemId, notationName);
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed() || !r->reader->m_dtd) return;
    std::string n = S(name), p = S(publicId), s = S(systemId), c = S(notationName);
    r->Call(r->reader->m_dtd->unparsedEntityDecl(&n, &p, &s, &c));
  }
  static void NotationDecl(void* ctx, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId) {
    xmlSAX2NotationDecl(ctx, name, publicId, systemId);
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed() || !r->reader->m_dtd) return;
    std::string n = S(name), p = S(publicId), s = S(systemId);
    r->Call(r->reader->m_dtd->notationDecl(&n, &p, &s));
  }
  // Rebuilds the content model as text from libxml2's tree, or uses the keywords EMPTY and ANY.
  static void ElementDecl(void* ctx, const xmlChar* name, int type, xmlElementContentPtr content) {
    xmlSAX2ElementDecl(ctx, name, type, content);
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed() || !r->reader->m_decl) return;
    std::string model;
    if (type == XML_ELEMENT_TYPE_EMPTY) model = "EMPTY";
    else if (type == XML_ELEMENT_TYPE_ANY) model = "ANY";
    else if (content) {
      char buf[5000];
      // xmlSnprintfElementContent appends to what the buffer holds, so it has to start as an empty
      // string. The size passed in keeps a long model within the buffer, and the last argument
      // asks for the outer parentheses.
      buf[0] = 0;
      xmlSnprintfElementContent(buf, sizeof buf, content, 1);
      model = buf;
    }
    std::string n = S(name);
    r->Call(r->reader->m_decl->elementDecl(&n, &model));
  }
  static void AttributeDecl(void* ctx, const xmlChar* elem, const xmlChar* fullname, int type, int def,
                            const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    // The type text must be complete before xmlSAX2AttributeDecl is called, because that function
    // takes over the list of values and may free it.
    std::string typeName = AttrTypeName(type);
    if (type == XML_ATTRIBUTE_ENUMERATION || type == XML_ATTRIBUTE_NOTATION) {
      std::string list;
      // Values a and b give "(a|b)", or "NOTATION (a|b)" for a notation attribute.
      for (xmlEnumerationPtr e = tree; e; e = e->next) list += (list.empty() ? "" : "|") + S(e->name);
      typeName = (type == XML_ATTRIBUTE_NOTATION ? "NOTATION (" : "(") + list + ")";
    }
    xmlSAX2AttributeDecl(ctx, elem, fullname, type, def, defaultValue, tree);
    if (Inner(ctx)) return;
    auto* r = RunOf(ctx);
    if (r->Failed() || !r->reader->m_decl) return;
    // d stays empty for an attribute with a plain default value; the value itself is in v.
    std::string e = S(elem), a = S(fullname), d, v = S(defaultValue);
    if (def == XML_ATTRIBUTE_REQUIRED) d = "#REQUIRED";
    else if (def == XML_ATTRIBUTE_IMPLIED) d = "#IMPLIED";
    else if (def == XML_ATTRIBUTE_FIXED) d = "#FIXED";
    r->Call(r->reader->m_decl->attributeDecl(&e, &a, &typeName, &d, &v));
  }
};

namespace {
// Keeps the first real error and skips warnings. The copy is needed because libxml2 reuses its
// error record for the next one. Errors are not filtered by Inner, so one found while an entity's
// text is checked can count too.
void CaptureFirst(void* ctx, xmlErrorPtr e) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto* r = ctxt ? static_cast<SaxReaderObj::Run*>(ctxt->_private) : nullptr;
  if (r && !r->firstSet && e && e->level >= XML_ERR_ERROR) {
    xmlCopyError(e, &r->first);
    r->firstSet = true;
  }
}
}  // namespace

IVBSAXContentHandler* SaxCallbacks::Content(void* ctx) { return RunOf(ctx)->reader->m_content; }

SaxReaderObj::~SaxReaderObj() {
  // Storing null lets go of the handler that the reader holds. The type is spelled out because it
  // cannot be deduced from nullptr.
  Set<IVBSAXContentHandler>(m_content, nullptr);
  Set<IVBSAXDTDHandler>(m_dtd, nullptr);
  Set<IVBSAXErrorHandler>(m_error, nullptr);
  Set<IVBSAXEntityResolver>(m_resolver, nullptr);
  Set<IVBSAXLexicalHandler>(m_lexical, nullptr);
  Set<IVBSAXDeclHandler>(m_decl, nullptr);
}

HRESULT SaxReaderObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IVBSAXXMLReader) *ppv = static_cast<IVBSAXXMLReader*>(this);
  else if (riid == IID_ISAXXMLReader) *ppv = static_cast<ISAXXMLReader*>(this);
  else if (riid == IID_IMXReaderControl) *ppv = static_cast<IMXReaderControl*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}
ULONG SaxReaderObj::Release() {
  ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

static const char* kFeatureNamespaces = "http://xml.org/sax/features/namespaces";
static const char* kFeaturePrefixes = "http://xml.org/sax/features/namespace-prefixes";
static const char* kPropLexical = "http://xml.org/sax/properties/lexical-handler";
static const char* kPropDecl = "http://xml.org/sax/properties/declaration-handler";

// The two features for external entities read as off, matching what putFeature permits. For an
// unknown name the result is left untouched.
HRESULT SaxReaderObj::getFeature(const std::string& name, VARIANT_BOOL* value) {
  if (name == kFeatureNamespaces) *value = m_namespaces ? VARIANT_TRUE : VARIANT_FALSE;
  else if (name == kFeaturePrefixes) *value = m_namespacePrefixes ? VARIANT_TRUE : VARIANT_FALSE;
  else if (name == "http://xml.org/sax/features/external-general-entities" ||
           name == "http://xml.org/sax/features/external-parameter-entities")
    *value = VARIANT_FALSE;
  else return E_INVALIDARG;
  return S_OK;
}
HRESULT SaxReaderObj::putFeature(const std::string& name, VARIANT_BOOL value) {
  // VARIANT_TRUE is -1, so the test is for nonzero rather than for 1.
  if (name == kFeatureNamespaces) m_namespaces = value != 0;
  else if (name == kFeaturePrefixes) m_namespacePrefixes = value != 0;
  // External entities stay off: asking for them is refused.
  else if (name == "http://xml.org/sax/features/external-general-entities" ||
           name == "http://xml.org/sax/features/external-parameter-entities")
    return value ? E_ACCESSDENIED : S_OK;
  else return E_INVALIDARG;
  return S_OK;
}
HRESULT SaxReaderObj::getProperty(const std::string& name, _variant_t* value) {
  if (name == kPropLexical) *value = m_lexical ? _variant_t(static_cast<IUnknown*>(m_lexical)) : _variant_t();
  else if (name == kPropDecl) *value = m_decl ? _variant_t(static_cast<IUnknown*>(m_decl)) : _variant_t();
  else return E_INVALIDARG;
  return S_OK;
}
// Stores or removes the two handlers that have no accessor of their own. VT_EMPTY or VT_NULL
// removes one.
HRESULT SaxReaderObj::putProperty(const std::string& name, _variant_t value) {
  bool lexical = name == kPropLexical, decl = name == kPropDecl;
  if (!lexical && !decl) return E_INVALIDARG;
  IUnknown* unk = (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) ? value.punkVal : nullptr;
  // Refuses other types, and also an object variant whose pointer is null.
  if (value.vt != VT_EMPTY && value.vt != VT_NULL && !unk) return E_INVALIDARG;
  if (lexical) {
    IVBSAXLexicalHandler* h = nullptr;
    // The interface is fetched before the slot changes, so an unsuitable object leaves the
    // previous handler in place.
    if (unk && FAILED(unk->QueryInterface(IID_IVBSAXLexicalHandler, reinterpret_cast<void**>(&h)))) return E_NOINTERFACE;
    Set(m_lexical, h);
    // Drops the reference obtained from QueryInterface; the one taken by Set keeps the handler
    // alive.
    if (h) h->Release();
  } else {
    IVBSAXDeclHandler* h = nullptr;
    if (unk && FAILED(unk->QueryInterface(IID_IVBSAXDeclHandler, reinterpret_cast<void**>(&h)))) return E_NOINTERFACE;
    Set(m_decl, h);
    if (h) h->Release();
  }
  return S_OK;
}
// Generates a getter and setter pair for each handler slot. The getter adds a reference that the
// caller must release, and yields null with S_OK when no handler is set.
#define XMLWRAP_READER_SLOT(getter, setter, I, member) \
  HRESULT SaxReaderObj::getter(I** out) {                \
    if (member) member->AddRef();                        \
    *out = member;                                       \
    return S_OK;                                         \
  }                                                      \
  HRESULT SaxReaderObj::setter(I* p) {                   \
    Set(member, p);                                      \
    return S_OK;                                         \
  }
XMLWRAP_READER_SLOT(get_entityResolver, putref_entityResolver, IVBSAXEntityResolver, m_resolver)
XMLWRAP_READER_SLOT(get_contentHandler, putref_contentHandler, IVBSAXContentHandler, m_content)
XMLWRAP_READER_SLOT(get_dtdHandler, putref_dtdHandler, IVBSAXDTDHandler, m_dtd)
XMLWRAP_READER_SLOT(get_errorHandler, putref_errorHandler, IVBSAXErrorHandler, m_error)
#undef XMLWRAP_READER_SLOT
HRESULT SaxReaderObj::get_baseURL(std::string* url) { *url = m_baseUrl; return S_OK; }
// Used as the system id of documents passed to parse, and so appears in the locator and in error
// information.
HRESULT SaxReaderObj::put_baseURL(const std::string& url) { m_baseUrl = url; return S_OK; }
HRESULT SaxReaderObj::get_secureBaseURL(std::string* url) { *url = m_secureBaseUrl; return S_OK; }
HRESULT SaxReaderObj::put_secureBaseURL(const std::string& url) { m_secureBaseUrl = url; return S_OK; }
HRESULT SaxReaderObj::abort() { m_aborted = true; return S_OK; }
HRESULT SaxReaderObj::resume() { return E_NOTIMPL; }
HRESULT SaxReaderObj::suspend() { return E_NOTIMPL; }

// Runs one parse from start to end on the calling thread; handlers are called before it returns.
// fromText says that the input is already UTF-8, whatever its declaration claims.
HRESULT SaxReaderObj::ParseText(const std::string& text, const std::string& url, bool fromText) {
  EnsureXmlInit();
  m_aborted = false;
  xmlSAXHandler sax;
  // The table is cleared, then filled with libxml2's SAX2 defaults, and then partly replaced.
  // Entries not set below keep the defaults, so this order matters.
  std::memset(&sax, 0, sizeof sax);
  xmlSAXVersion(&sax, 2);
  sax.startDocument = SaxCallbacks::StartDocument;
  sax.endDocument = SaxCallbacks::EndDocument;
  sax.startElementNs = SaxCallbacks::StartElementNs;
  sax.endElementNs = SaxCallbacks::EndElementNs;
  sax.startElement = nullptr;
  sax.endElement = nullptr;
  sax.characters = SaxCallbacks::Characters;
  // Whitespace goes through the same function as text, so a handler gets it as characters.
  sax.ignorableWhitespace = SaxCallbacks::Characters;
  sax.processingInstruction = SaxCallbacks::ProcessingInstruction;
  sax.reference = SaxCallbacks::Reference;
  sax.comment = SaxCallbacks::Comment;
  sax.cdataBlock = SaxCallbacks::CdataBlock;
  sax.internalSubset = SaxCallbacks::InternalSubset;
  sax.externalSubset = SaxCallbacks::ExternalSubset;
  sax.entityDecl = SaxCallbacks::EntityDecl;
  sax.unparsedEntityDecl = SaxCallbacks::UnparsedEntityDecl;
  sax.notationDecl = SaxCallbacks::NotationDecl;
  sax.elementDecl = SaxCallbacks::ElementDecl;
  sax.attributeDecl = SaxCallbacks::AttributeDecl;
  // Errors arrive as structured records here; with the two plain channels off, nothing is printed.
  sax.serror = CaptureFirst;
  sax.error = nullptr;
  sax.warning = nullptr;
  (void)SaxCallbacks::IgnorableWhitespace;

  // libxml2 takes the length as an int, so the text has to stay below 2 GB. The buffer must also
  // outlive the context.
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (!ctxt) return E_OUTOFMEMORY;
  // The context owns its handler table and releases it with xmlFree, so the replacement is
  // allocated with xmlMalloc instead of pointing at the local one.
  if (ctxt->sax) xmlFree(ctxt->sax);
  ctxt->sax = static_cast<xmlSAXHandlerPtr>(xmlMalloc(sizeof(xmlSAXHandler)));
  std::memcpy(ctxt->sax, &sax, sizeof sax);
  // The callbacks and the xmlSAX2 functions they call both treat their first argument as the
  // parser context.
  ctxt->userData = ctxt;
  // No network, no external entities or DTDs; references are reported, not replaced.
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_BIG_LINES |
                              (fromText ? XML_PARSE_IGNORE_ENC : 0));
  // Keeps references as events of their own, which Reference then resolves.
  ctxt->replaceEntities = 0;
  // Goes with ignoring the declared encoding: a string that says encoding="UTF-16" but holds UTF-8
  // is still read correctly.
  if (fromText) xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
  if (!url.empty()) {
    if (ctxt->input->filename) xmlFree(const_cast<char*>(ctxt->input->filename));
    // The name is freed along with the input, so it has to be a copy made by libxml2's allocator.
    ctxt->input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url.c_str())));
  }

  // Lives on the stack for the duration of the parse. It must be reachable through _private before
  // the parser starts and be detached from it before the context is freed.
  Run run;
  run.reader = this;
  run.ctxt = ctxt;
  run.locator = new SaxLocatorObj(url);
  run.locator->AddRef();
  run.locator->Attach(ctxt);
  ctxt->_private = &run;
  AddRef();  // the reader stays alive while a handler may release it
  xmlParseDocument(ctxt);
  HRESULT hr = run.result;
  // A failure from a handler takes precedence: its code is returned, and fatalError is not called
  // for a parse that a handler stopped.
  if (SUCCEEDED(hr) && !ctxt->wellFormed) {
    // The first error is preferred, since later ones are often its consequences; the last one
    // serves when none was captured.
    xmlErrorPtr e = run.firstSet ? &run.first : xmlCtxtGetLastError(ctxt);
    ParseErrorInfo info = ErrorInfoFrom(e, text, url);
    // A document that is not well formed must not report success, so a zero code becomes E_FAIL.
    hr = info.code ? static_cast<HRESULT>(info.code) : E_FAIL;
    if (m_error) {
      // Puts the locator on the place of the error, as the parser itself may have read further.
      run.locator->Fix(info.line, info.linepos);
      std::string msg = info.reason;
      // The handler's answer is ignored: the caller gets the parse error either way.
      HRESULT cb = m_error->fatalError(run.locator, &msg, hr);
      (void)cb;
    }
  }
  run.locator->Detach();
  run.locator->Release();
  if (ctxt->myDoc) {
    // The document was built by the xmlSAX2 functions for its DTD. Freeing the context does not
    // free it, so it goes first.
    xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
  }
  ctxt->_private = nullptr;
  xmlFreeParserCtxt(ctxt);
  // May delete this reader if a handler released the last outside reference. No member may be used
  // from here on; hr and run are locals.
  Release();
  return hr;
}

// Accepts a string or a DOM document of this library. The document is written out as text and
// parsed again, so the handlers see it as if it came from a string.
HRESULT SaxReaderObj::parse(_variant_t input) {
  if (input.vt == VT_BSTR) return ParseText(input.bstrVal, m_baseUrl, true);
  if (input.vt == VT_UNKNOWN || input.vt == VT_DISPATCH) {
    XmlNodeObj* d = XmlNodeObj::From(input.punkVal);
    if (!d || !d->IsDocument()) return E_INVALIDARG;
    std::string xml;
    d->get_xml(&xml);
    return ParseText(xml, m_baseUrl, true);
  }
  return E_INVALIDARG;
}

HRESULT SaxReaderObj::parseURL(const std::string& url) {
  std::string path = url;
  if (path.rfind("file://", 0) == 0) path = path.substr(7);
  else if (path.find("://") != std::string::npos) return E_ACCESSDENIED;  // local files only
  // Binary mode hands libxml2 the unchanged bytes, which it needs to work out the encoding.
  std::ifstream in(path, std::ios::binary);
  if (!in) return static_cast<HRESULT>(0x800C0006u);
  std::ostringstream ss;
  ss << in.rdbuf();
  // The URL as given, not the shortened path, becomes the system id, and the encoding is taken
  // from the document.
  return ParseText(ss.str(), url, false);
}

// ---------------------------------------------------------------------------
// Writer

HRESULT SaxWriterObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // One object serves the writer interface and the handler interfaces, each through its own base,
  // so a cast must match the requested interface exactly. IUnknown goes through a single base to
  // keep the object's identity stable.
  if (riid == IID_IUnknown || riid == IID_IMXWriter) *ppv = static_cast<IMXWriter*>(this);
  else if (riid == IID_IVBSAXContentHandler) *ppv = static_cast<IVBSAXContentHandler*>(this);
  else if (riid == IID_ISAXContentHandler) *ppv = static_cast<ISAXContentHandler*>(this);
  else if (riid == IID_IVBSAXLexicalHandler) *ppv = static_cast<IVBSAXLexicalHandler*>(this);
  else if (riid == IID_ISAXLexicalHandler) *ppv = static_cast<ISAXLexicalHandler*>(this);
  else if (riid == IID_IVBSAXDeclHandler) *ppv = static_cast<IVBSAXDeclHandler*>(this);
  else if (riid == IID_ISAXDeclHandler) *ppv = static_cast<ISAXDeclHandler*>(this);
  else if (riid == IID_IVBSAXDTDHandler) *ppv = static_cast<IVBSAXDTDHandler*>(this);
  else if (riid == IID_ISAXDTDHandler) *ppv = static_cast<ISAXDTDHandler*>(this);
  else if (riid == IID_IVBSAXErrorHandler) *ppv = static_cast<IVBSAXErrorHandler*>(this);
  else if (riid == IID_ISAXErrorHandler) *ppv = static_cast<ISAXErrorHandler*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}
ULONG SaxWriterObj::Release() {
  ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}
// Zero tells callers that there is no type information; the other dispatch calls answer
// accordingly with E_NOTIMPL.
HRESULT SaxWriterObj::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}
HRESULT SaxWriterObj::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  *info = nullptr;
  return E_NOTIMPL;
}
HRESULT SaxWriterObj::GetIDsOfNames(REFIID, const std::string*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT SaxWriterObj::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, _variant_t*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// Chooses where the result goes. An empty or string variant selects the internal text, and the
// content of the string is not used; a DOM document is filled at endDocument. Setting an accepted
// output discards the text collected so far.
HRESULT SaxWriterObj::put_output(_variant_t destination) {
  if (destination.vt == VT_EMPTY || destination.vt == VT_BSTR) {
    m_output.Clear();
    m_text.clear();
    return S_OK;
  }
  if ((destination.vt == VT_UNKNOWN || destination.vt == VT_DISPATCH)) {
    XmlNodeObj* d = XmlNodeObj::From(destination.punkVal);
    // Checked before anything is stored, so a refused destination changes nothing and endDocument
    // can rely on the type.
    if (!d || !d->IsDocument()) return E_INVALIDARG;
    m_output = destination;
    m_text.clear();
    return S_OK;
  }
  return E_INVALIDARG;
}
// Returns the document if one was set, otherwise the text so far. If the last event was a start
// tag, its closing bracket is still pending until flush or the next event.
HRESULT SaxWriterObj::get_output(_variant_t* destination) {
  if (m_output.vt == VT_UNKNOWN || m_output.vt == VT_DISPATCH) {
    *destination = m_output;
    return S_OK;
  }
  *destination = _variant_t::FromUtf8(m_text);
  return S_OK;
}
// Affects the XML declaration written at startDocument, so set it before the events begin. The
// collected text itself is not converted.
HRESULT SaxWriterObj::put_encoding(const std::string& e) { m_encoding = e; return S_OK; }
HRESULT SaxWriterObj::get_encoding(std::string* e) { *e = m_encoding; return S_OK; }
HRESULT SaxWriterObj::put_byteOrderMark(VARIANT_BOOL v) { m_bom = v != 0; return S_OK; }
HRESULT SaxWriterObj::get_byteOrderMark(VARIANT_BOOL* v) { *v = m_bom ? -1 : 0; return S_OK; }
HRESULT SaxWriterObj::put_indent(VARIANT_BOOL v) { m_indent = v != 0; return S_OK; }
HRESULT SaxWriterObj::get_indent(VARIANT_BOOL* v) { *v = m_indent ? -1 : 0; return S_OK; }
HRESULT SaxWriterObj::put_standalone(VARIANT_BOOL v) { m_standalone = v != 0; return S_OK; }
HRESULT SaxWriterObj::get_standalone(VARIANT_BOOL* v) { *v = m_standalone ? -1 : 0; return S_OK; }
HRESULT SaxWriterObj::put_omitXMLDeclaration(VARIANT_BOOL v) { m_omitDecl = v != 0; return S_OK; }
HRESULT SaxWriterObj::get_omitXMLDeclaration(VARIANT_BOOL* v) { *v = m_omitDecl ? -1 : 0; return S_OK; }
HRESULT SaxWriterObj::put_version(const std::string& v) { m_version = v; return S_OK; }
HRESULT SaxWriterObj::get_version(std::string* v) { *v = m_version; return S_OK; }
HRESULT SaxWriterObj::put_disableOutputEscaping(VARIANT_BOOL v) { m_noEscape = v != 0; return S_OK; }
HRESULT SaxWriterObj::get_disableOutputEscaping(VARIANT_BOOL* v) { *v = m_noEscape ? -1 : 0; return S_OK; }
// Writes the pending end of a start tag, if there is one. An element closed after that gets a
// separate end tag instead of the short form.
HRESULT SaxWriterObj::flush() {
  CloseStartTag();
  return S_OK;
}

// Replaces the characters that have a meaning in markup. a<"b" becomes a&lt;"b" as text and
// a&lt;&quot;b&quot; as an attribute value.
std::string SaxWriterObj::Escape(const std::string& s, bool attribute) const {
  // Turning escaping off affects text but not attribute values, where a bare quote would end the
  // value early.
  if (m_noEscape && !attribute) return s;
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += attribute ? "&quot;" : "\""; break;
      default: r += c;
    }
  }
  return r;
}
// A start tag is left without its closing bracket until it is known whether the element has
// content. Functions that write content call this first.
void SaxWriterObj::CloseStartTag() {
  if (m_startOpen) {
    m_text += ">";
    m_startOpen = false;
  }
}
// Begins a new line with one tab per open element. Skipped right after text, because added
// whitespace would become part of mixed content.
void SaxWriterObj::Indent() {
  if (!m_indent || m_lastWasText) return;
  if (!m_text.empty()) m_text += "\r\n";
  // The depth must not be negative here, as the cast would turn it into a huge count; end events
  // need matching start events.
  m_text.append(static_cast<size_t>(m_depth), '\t');
}

HRESULT SaxWriterObj::putref_documentLocator(IVBSAXLocator*) { return S_OK; }
// Resets the state of a previous document, so one writer can be used again. The chosen output and
// the settings stay.
HRESULT SaxWriterObj::startDocument() {
  m_text.clear();
  m_depth = 0;
  m_startOpen = m_inCdata = m_inDtd = m_lastWasText = false;
  if (!m_omitDecl) {
    m_text += "<?xml version=\"" + m_version + "\"";
    if (!m_encoding.empty()) m_text += " encoding=\"" + m_encoding + "\"";
    m_text += std::string(" standalone=\"") + (m_standalone ? "yes" : "no") + "\"?>";
    // With indentation on, the first element brings its own line break, so one here would leave a
    // blank line.
    if (!m_indent) m_text += "\r\n";
  }
  return S_OK;
}
HRESULT SaxWriterObj::endDocument() {
  CloseStartTag();
  if (m_output.vt == VT_UNKNOWN || m_output.vt == VT_DISPATCH) {
    // put_output accepts just documents, so the lookup finds one.
    XmlNodeObj* d = XmlNodeObj::From(m_output.punkVal);
    VARIANT_BOOL ok = 0;
    HRESULT hr = d->loadXML(m_text, &ok);
    if (FAILED(hr)) return hr;
    // loadXML can return a success code and still report through ok that the text could not be
    // parsed.
    if (!ok) return E_FAIL;
  }
  return S_OK;
}
// Mappings are not written from here. A declaration reaches the output as an xmlns attribute, so a
// reader feeding this writer needs its namespace-prefixes feature on to keep them.
HRESULT SaxWriterObj::startPrefixMapping(std::string*, std::string*) { return S_OK; }
HRESULT SaxWriterObj::endPrefixMapping(std::string*) { return S_OK; }
HRESULT SaxWriterObj::startElement(std::string*, std::string* localName, std::string* qName,
                                   IVBSAXAttributes* attributes) {
  CloseStartTag();
  // Prefers the qualified name, which carries the prefix. If it is null or empty, localName must
  // be given.
  const std::string& name = qName && !qName->empty() ? *qName : *localName;
  if (name.empty()) return E_INVALIDARG;
  // Runs before the depth grows, so the tag is indented by the number of its ancestors.
  Indent();
  m_text += "<" + name;
  if (attributes) {
    long n = 0;
    HRESULT hr = attributes->get_length(&n);
    if (FAILED(hr)) return hr;
    for (int i = 0; i < n; ++i) {
      std::string q, v;
      hr = attributes->getQName(i, &q);
      if (SUCCEEDED(hr)) hr = attributes->getValue(i, &v);
      if (FAILED(hr)) return hr;
      m_text += " " + q + "=\"" + Escape(v, true) + "\"";
    }
  }
  // The tag stays open: the next event decides between ">" and "/>".
  m_startOpen = true;
  m_lastWasText = false;
  ++m_depth;
  return S_OK;
}
HRESULT SaxWriterObj::endElement(std::string*, std::string* localName, std::string* qName) {
  const std::string& name = qName && !qName->empty() ? *qName : *localName;
  // Lowered before Indent, so that the end tag lines up with its start tag. With indentation on,
  // <a><b>x</b></a> gives <a>, then a line with one tab and <b>x</b>, then </a> at the margin.
  --m_depth;
  // No content has closed the start tag, so the short form is enough.
  if (m_startOpen) {
    m_text += "/>";
    m_startOpen = false;
  } else {
    Indent();
    m_text += "</" + name + ">";
  }
  m_lastWasText = false;
  return S_OK;
}
HRESULT SaxWriterObj::characters(std::string* text) {
  CloseStartTag();
  // References are not recognised inside a CDATA section, so escaping there would change the text.
  m_text += m_inCdata ? *text : Escape(*text, false);
  // Keeps the following tag on the same line; the next start or end of an element clears it.
  m_lastWasText = true;
  return S_OK;
}
HRESULT SaxWriterObj::ignorableWhitespace(std::string* text) { return characters(text); }
HRESULT SaxWriterObj::processingInstruction(std::string* target, std::string* data) {
  CloseStartTag();
  Indent();
  // The separating space is written just when there is data: target t gives <?t?>, and with data d
  // it gives <?t d?>.
  m_text += "<?" + *target + (data->empty() ? "" : " " + *data) + "?>";
  return S_OK;
}
// Restores the reference, so an entity that the reader did not load survives in the output.
HRESULT SaxWriterObj::skippedEntity(std::string* name) {
  CloseStartTag();
  m_text += "&" + *name + ";";
  return S_OK;
}
HRESULT SaxWriterObj::startDTD(std::string* name, std::string* publicId, std::string* systemId) {
  m_text += "<!DOCTYPE " + *name;
  // A public id is followed by the system id without a keyword; a system id alone needs SYSTEM.
  if (!publicId->empty()) m_text += " PUBLIC \"" + *publicId + "\" \"" + *systemId + "\"";
  else if (!systemId->empty()) m_text += " SYSTEM \"" + *systemId + "\"";
  // The bracket is opened even if no declaration follows, and endDTD closes it, so the two calls
  // must come in pairs.
  m_text += " [\r\n";
  m_inDtd = true;
  return S_OK;
}
HRESULT SaxWriterObj::endDTD() {
  m_text += "]>\r\n";
  m_inDtd = false;
  return S_OK;
}
// The bounds of an entity leave no trace: its text is written through characters in place of the
// reference.
HRESULT SaxWriterObj::startEntity(std::string*) { return S_OK; }
HRESULT SaxWriterObj::endEntity(std::string*) { return S_OK; }
HRESULT SaxWriterObj::startCDATA() {
  CloseStartTag();
  m_text += "<![CDATA[";
  // Makes characters write its text unescaped until endCDATA.
  m_inCdata = true;
  return S_OK;
}
HRESULT SaxWriterObj::endCDATA() {
  m_text += "]]>";
  m_inCdata = false;
  return S_OK;
}
HRESULT SaxWriterObj::comment(std::string* text) {
  CloseStartTag();
  Indent();
  // Comment text is written as it is, since references have no meaning inside a comment.
  m_text += "<!--" + *text + "-->";
  return S_OK;
}
HRESULT SaxWriterObj::elementDecl(std::string* name, std::string* model) {
  m_text += "<!ELEMENT " + *name + " " + *model + ">\r\n";
  return S_OK;
}
// The three types of default arrive as ready text. An optional attribute gives <!ATTLIST a b CDATA
// #IMPLIED>, and a fixed one ends in #FIXED "1".
HRESULT SaxWriterObj::attributeDecl(std::string* elementName, std::string* attributeName, std::string* type,
                                    std::string* valueDefault, std::string* value) {
  m_text += "<!ATTLIST " + *elementName + " " + *attributeName + " " + *type;
  if (!valueDefault->empty()) m_text += " " + *valueDefault;
  if (!value->empty()) m_text += " \"" + *value + "\"";
  m_text += ">\r\n";
  return S_OK;
}
HRESULT SaxWriterObj::internalEntityDecl(std::string* name, std::string* value) {
  m_text += "<!ENTITY " + *name + " \"" + *value + "\">\r\n";
  return S_OK;
}
// The system id is written in both forms, since XML requires it for external entities.
HRESULT SaxWriterObj::externalEntityDecl(std::string* name, std::string* publicId, std::string* systemId) {
  m_text += "<!ENTITY " + *name;
  if (!publicId->empty()) m_text += " PUBLIC \"" + *publicId + "\"";
  else m_text += " SYSTEM";
  m_text += " \"" + *systemId + "\">\r\n";
  return S_OK;
}
HRESULT SaxWriterObj::notationDecl(std::string* name, std::string* publicId, std::string* systemId) {
  m_text += "<!NOTATION " + *name;
  if (!publicId->empty()) m_text += " PUBLIC \"" + *publicId + "\"";
  else m_text += " SYSTEM";
  // Unlike an entity, a notation may have a public id alone, so the system id is optional here.
  if (!systemId->empty()) m_text += " \"" + *systemId + "\"";
  m_text += ">\r\n";
  return S_OK;
}
HRESULT SaxWriterObj::unparsedEntityDecl(std::string* name, std::string* publicId, std::string* systemId,
                                         std::string* notationName) {
  std::string dummy;
  // Writes the common part as an external entity and then reopens it to add the notation.
  externalEntityDecl(name, publicId, systemId);
  // Cuts exactly the bracket and line break that externalEntityDecl puts at its end, so a change
  // of that ending must be made here too. <!ENTITY p SYSTEM "a.gif"> becomes <!ENTITY p SYSTEM
  // "a.gif" NDATA gif>.
  m_text.resize(m_text.size() - 3);
  m_text += " NDATA " + *notationName + ">\r\n";
  return S_OK;
}
// Errors are accepted without a record. As the reader's error handler the writer hides nothing,
// because the reader returns the parse error by itself.
HRESULT SaxWriterObj::error(IVBSAXLocator*, std::string*, long) { return S_OK; }
HRESULT SaxWriterObj::fatalError(IVBSAXLocator*, std::string*, long) { return S_OK; }
HRESULT SaxWriterObj::ignorableWarning(IVBSAXLocator*, std::string*, long) { return S_OK; }

}  // namespace xmlwrap_impl
