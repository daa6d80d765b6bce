// The library's own XML objects behind the DOM interfaces, on libxml2.
// Internal to the library; users reach them only through the wrappers.
#pragma once
#include <libxml/tree.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "xmlwrap/XmlInterfaces.h"

namespace xmlwrap_impl {

class XmlNodeObj;

// Sets up libxml2 once per process: no external entity, DTD or network
// resource is ever loaded, and the library prints nothing on its own.
void EnsureXmlInit();

// One parsed tree. Nodes that were created or taken out of the tree stay
// owned here until the tree itself goes, so that a node object never points
// at freed memory.
struct XmlDocData {
  xmlDocPtr doc = nullptr;
  std::set<xmlNodePtr> orphans;
  std::unordered_map<xmlNodePtr, XmlNodeObj*> objects;
  // Names this tree as it stands: a value no other tree or state of this tree
  // ever had. Every change to which nodes hang where takes a new one, so a
  // node list may keep what it found for as long as the value stays.
  uint64_t generation = NextGeneration();
  void Changed() { generation = NextGeneration(); }
  static uint64_t NextGeneration();
  explicit XmlDocData(xmlDocPtr d) : doc(d) {}
  ~XmlDocData();
  XmlDocData(const XmlDocData&) = delete;
  XmlDocData& operator=(const XmlDocData&) = delete;
};
using DocDataPtr = std::shared_ptr<XmlDocData>;

// Counted object base shared by the non-node objects.
template <class Base>
class RefCounted : public Base {
 public:
  virtual ~RefCounted() = default;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }

 protected:
  std::atomic<ULONG> m_refs{0};
};

struct ParseErrorInfo {
  long code = 0;
  std::string url, reason, srcText;
  long line = 0, linepos = 0, filepos = 0;
};

class XmlParseErrorObj : public RefCounted<IXMLDOMParseError> {
 public:
  explicit XmlParseErrorObj(ParseErrorInfo info) : m_info(std::move(info)) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT get_errorCode(long* code) override;
  HRESULT get_url(std::string* url) override;
  HRESULT get_reason(std::string* reason) override;
  HRESULT get_srcText(std::string* text) override;
  HRESULT get_line(long* line) override;
  HRESULT get_linepos(long* pos) override;
  HRESULT get_filepos(long* pos) override;

 private:
  ParseErrorInfo m_info;
};

// One object for every kind of node, the document included. It answers
// QueryInterface only for the interfaces of its own kind.
class XmlNodeObj final : public IXMLDOMElement,
                         public IXMLDOMAttribute,
                         public IXMLDOMCDATASection,
                         public IXMLDOMComment,
                         public IXMLDOMProcessingInstruction,
                         public IXMLDOMDocumentFragment,
                         public IXMLDOMDocumentType,
                         public IXMLDOMEntity,
                         public IXMLDOMEntityReference,
                         public IXMLDOMNotation,
                         public IXMLDOMDocument2,
                         public IDispatch {
 public:
  // A new, empty document.
  static XmlNodeObj* NewDocument();
  // The object of a node of a tree; one object per node. Returns a new reference.
  static XmlNodeObj* Wrap(XmlNodeObj* docObj, const DocDataPtr& data, xmlNodePtr node);
  // The object behind an interface pointer of this library, or null.
  static XmlNodeObj* From(IUnknown* p);
  static XmlNodeObj* From(IXMLDOMNode* p);

  xmlNodePtr Node() const { return m_node; }
  const DocDataPtr& Data() const { return m_data; }
  XmlNodeObj* DocObj() { return m_isDoc ? this : m_docObj; }
  bool IsDocument() const { return m_isDoc; }
  // The document's selection namespaces ("xmlns:p='uri' ...").
  std::string SelectionNamespaces() { return DocObj()->m_selectionNamespaces; }

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // IDispatch: documents and nodes are driven through their interfaces only.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, const std::string* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, _variant_t* result,
                 EXCEPINFO* excep, UINT* argErr) override;

  // IXMLDOMNode
  HRESULT get_nodeName(std::string* name) override;
  HRESULT get_nodeValue(_variant_t* value) override;
  HRESULT put_nodeValue(_variant_t value) override;
  HRESULT get_nodeType(DOMNodeType* type) override;
  HRESULT get_parentNode(IXMLDOMNode** parent) override;
  HRESULT get_childNodes(IXMLDOMNodeList** list) override;
  HRESULT get_firstChild(IXMLDOMNode** child) override;
  HRESULT get_lastChild(IXMLDOMNode** child) override;
  HRESULT get_previousSibling(IXMLDOMNode** node) override;
  HRESULT get_nextSibling(IXMLDOMNode** node) override;
  HRESULT get_attributes(IXMLDOMNamedNodeMap** map) override;
  HRESULT insertBefore(IXMLDOMNode* newChild, _variant_t refChild, IXMLDOMNode** out) override;
  HRESULT replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out) override;
  HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** out) override;
  HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out) override;
  HRESULT hasChildNodes(VARIANT_BOOL* has) override;
  HRESULT get_ownerDocument(IXMLDOMDocument** doc) override;
  HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) override;
  HRESULT get_nodeTypeString(std::string* text) override;
  HRESULT get_text(std::string* text) override;
  HRESULT put_text(const std::string& text) override;
  HRESULT get_specified(VARIANT_BOOL* specified) override;
  HRESULT get_definition(IXMLDOMNode** node) override;
  HRESULT get_nodeTypedValue(_variant_t* value) override;
  HRESULT put_nodeTypedValue(_variant_t value) override;
  HRESULT get_dataType(_variant_t* type) override;
  HRESULT put_dataType(const std::string& type) override;
  HRESULT get_xml(std::string* xml) override;
  HRESULT transformNode(IXMLDOMNode* stylesheet, std::string* result) override;
  HRESULT selectNodes(const std::string& query, IXMLDOMNodeList** list) override;
  HRESULT selectSingleNode(const std::string& query, IXMLDOMNode** node) override;
  HRESULT get_parsed(VARIANT_BOOL* parsed) override;
  HRESULT get_namespaceURI(std::string* uri) override;
  HRESULT get_prefix(std::string* prefix) override;
  HRESULT get_baseName(std::string* name) override;
  HRESULT transformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) override;

  // IXMLDOMElement
  HRESULT get_tagName(std::string* name) override;
  HRESULT getAttribute(const std::string& name, _variant_t* value) override;
  HRESULT setAttribute(const std::string& name, _variant_t value) override;
  HRESULT removeAttribute(const std::string& name) override;
  HRESULT getAttributeNode(const std::string& name, IXMLDOMAttribute** attr) override;
  HRESULT setAttributeNode(IXMLDOMAttribute* attr, IXMLDOMAttribute** out) override;
  HRESULT removeAttributeNode(IXMLDOMAttribute* attr, IXMLDOMAttribute** out) override;
  HRESULT getElementsByTagName(const std::string& name, IXMLDOMNodeList** list) override;
  HRESULT normalize() override;

  // IXMLDOMAttribute, IXMLDOMDocumentType
  HRESULT get_name(std::string* name) override;
  HRESULT get_value(_variant_t* value) override;
  HRESULT put_value(_variant_t value) override;
  HRESULT get_entities(IXMLDOMNamedNodeMap** map) override;
  HRESULT get_notations(IXMLDOMNamedNodeMap** map) override;

  // IXMLDOMCharacterData, IXMLDOMText, IXMLDOMProcessingInstruction
  HRESULT get_data(std::string* data) override;
  HRESULT put_data(const std::string& data) override;
  HRESULT get_length(long* length) override;
  HRESULT substringData(long offset, long count, std::string* data) override;
  HRESULT appendData(const std::string& data) override;
  HRESULT insertData(long offset, const std::string& data) override;
  HRESULT deleteData(long offset, long count) override;
  HRESULT replaceData(long offset, long count, const std::string& data) override;
  HRESULT splitText(long offset, IXMLDOMText** rest) override;
  HRESULT get_target(std::string* target) override;

  // IXMLDOMEntity, IXMLDOMNotation
  HRESULT get_publicId(_variant_t* id) override;
  HRESULT get_systemId(_variant_t* id) override;
  HRESULT get_notationName(std::string* name) override;

  // IXMLDOMDocument
  HRESULT get_doctype(IXMLDOMDocumentType** doctype) override;
  HRESULT get_implementation(IXMLDOMImplementation** impl) override;
  HRESULT get_documentElement(IXMLDOMElement** element) override;
  HRESULT putref_documentElement(IXMLDOMElement* element) override;
  HRESULT createElement(const std::string& tagName, IXMLDOMElement** element) override;
  HRESULT createDocumentFragment(IXMLDOMDocumentFragment** fragment) override;
  HRESULT createTextNode(const std::string& data, IXMLDOMText** text) override;
  HRESULT createComment(const std::string& data, IXMLDOMComment** comment) override;
  HRESULT createCDATASection(const std::string& data, IXMLDOMCDATASection** cdata) override;
  HRESULT createProcessingInstruction(const std::string& target, const std::string& data,
                                      IXMLDOMProcessingInstruction** pi) override;
  HRESULT createAttribute(const std::string& name, IXMLDOMAttribute** attr) override;
  HRESULT createEntityReference(const std::string& name, IXMLDOMEntityReference** ref) override;
  HRESULT createNode(_variant_t type, const std::string& name, const std::string& uri, IXMLDOMNode** node) override;
  HRESULT nodeFromID(const std::string& id, IXMLDOMNode** node) override;
  HRESULT load(_variant_t source, VARIANT_BOOL* ok) override;
  HRESULT get_readyState(long* state) override;
  HRESULT get_parseError(IXMLDOMParseError** error) override;
  HRESULT get_url(std::string* url) override;
  HRESULT get_async(VARIANT_BOOL* async) override;
  HRESULT put_async(VARIANT_BOOL async) override;
  HRESULT abort() override;
  HRESULT loadXML(const std::string& text, VARIANT_BOOL* ok) override;
  HRESULT save(_variant_t destination) override;
  HRESULT get_validateOnParse(VARIANT_BOOL* v) override;
  HRESULT put_validateOnParse(VARIANT_BOOL v) override;
  HRESULT get_resolveExternals(VARIANT_BOOL* v) override;
  HRESULT put_resolveExternals(VARIANT_BOOL v) override;
  HRESULT get_preserveWhiteSpace(VARIANT_BOOL* v) override;
  HRESULT put_preserveWhiteSpace(VARIANT_BOOL v) override;
  HRESULT put_onreadystatechange(_variant_t handler) override;
  HRESULT put_ondataavailable(_variant_t handler) override;
  HRESULT put_ontransformnode(_variant_t handler) override;

  // IXMLDOMDocument2
  HRESULT get_namespaces(IXMLDOMSchemaCollection** namespaces) override;
  HRESULT get_schemas(_variant_t* schemas) override;
  HRESULT putref_schemas(_variant_t schemas) override;
  HRESULT validate(IXMLDOMParseError** error) override;
  HRESULT setProperty(const std::string& name, _variant_t value) override;
  HRESULT getProperty(const std::string& name, _variant_t* value) override;

 private:
  XmlNodeObj(XmlNodeObj* docObj, DocDataPtr data, xmlNodePtr node, bool isDoc);
  ~XmlNodeObj();
  bool IsKind(REFIID riid) const;
  int Type() const;
  bool CanHaveChildren() const;
  XmlNodeObj* WrapNode(xmlNodePtr n);
  template <class I>
  HRESULT Out(xmlNodePtr n, I** out);
  HRESULT Parse(const std::string& bytes, const std::string& url, bool fromText, VARIANT_BOOL* ok);
  HRESULT InsertChild(IXMLDOMNode* newChild, xmlNodePtr before, IXMLDOMNode** out);
  void Orphan(xmlNodePtr n);
  void SetTextContent(xmlNodePtr n, const std::string& text);
  HRESULT SetCharData(const std::u32string& data);
  std::u32string CharData() const;

  std::atomic<ULONG> m_refs{0};
  XmlNodeObj* m_docObj;  // counted reference; null for the document object
  DocDataPtr m_data;
  xmlNodePtr m_node;
  bool m_isDoc;
  // Document state.
  bool m_async = true;
  bool m_preserveWhiteSpace = false;
  bool m_validateOnParse = true;
  bool m_resolveExternals = false;
  bool m_prohibitDtd = false;
  std::string m_selectionLanguage = "XSLPattern";
  std::string m_selectionNamespaces;
  std::string m_url;
  long m_readyState = 4;
  ParseErrorInfo m_parseError;
  _variant_t m_schemas;
};

// Node lists: a fixed selection or the live children of a node.
class XmlNodeListObj : public RefCounted<IXMLDOMSelection> {
 public:
  // A fixed list of nodes of one tree.
  XmlNodeListObj(XmlNodeObj* context, std::vector<xmlNodePtr> nodes, std::string expr);
  // The live children of a node.
  explicit XmlNodeListObj(XmlNodeObj* parent);
  ~XmlNodeListObj() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT get_item(long index, IXMLDOMNode** node) override;
  HRESULT get_length(long* length) override;
  HRESULT nextNode(IXMLDOMNode** node) override;
  HRESULT reset() override;
  HRESULT get__newEnum(IUnknown** e) override;
  HRESULT get_expr(std::string* expr) override;
  HRESULT put_expr(const std::string& expr) override;
  HRESULT get_context(IXMLDOMNode** node) override;
  HRESULT putref_context(IXMLDOMNode* node) override;
  HRESULT peekNode(IXMLDOMNode** node) override;
  HRESULT matches(IXMLDOMNode* node, IXMLDOMNode** out) override;
  HRESULT removeNext(IXMLDOMNode** node) override;
  HRESULT removeAll() override;
  HRESULT clone(IXMLDOMSelection** out) override;
  HRESULT getProperty(const std::string& name, _variant_t* value) override;
  HRESULT setProperty(const std::string& name, _variant_t value) override;

 private:
  // A fixed list's nodes, or the children as they stand now: found once per
  // state of the tree, so that walking a list item by item stays linear.
  const std::vector<xmlNodePtr>& Items() const;
  HRESULT Evaluate();
  XmlNodeObj* m_context;  // counted
  DocDataPtr m_data;      // the tree a fixed list's nodes belong to
  bool m_live;
  std::vector<xmlNodePtr> m_nodes;
  mutable std::vector<xmlNodePtr> m_children;  // a live list's children
  mutable xmlNodePtr m_childrenOf = nullptr;
  mutable uint64_t m_childrenGeneration = 0;
  std::string m_expr;
  long m_pos = 0;
};

// Attribute map of an element, or the entity map of a document type.
class XmlNamedNodeMapObj : public RefCounted<IXMLDOMNamedNodeMap> {
 public:
  enum Kind { Attributes, Entities, Notations };
  XmlNamedNodeMapObj(XmlNodeObj* owner, Kind kind);
  ~XmlNamedNodeMapObj() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT getNamedItem(const std::string& name, IXMLDOMNode** node) override;
  HRESULT setNamedItem(IXMLDOMNode* node, IXMLDOMNode** out) override;
  HRESULT removeNamedItem(const std::string& name, IXMLDOMNode** out) override;
  HRESULT get_item(long index, IXMLDOMNode** node) override;
  HRESULT get_length(long* length) override;
  HRESULT getQualifiedItem(const std::string& baseName, const std::string& uri, IXMLDOMNode** node) override;
  HRESULT removeQualifiedItem(const std::string& baseName, const std::string& uri, IXMLDOMNode** node) override;
  HRESULT nextNode(IXMLDOMNode** node) override;
  HRESULT reset() override;
  HRESULT get__newEnum(IUnknown** e) override;

 private:
  // The map's nodes as they stand now, found once per state of the tree.
  const std::vector<xmlNodePtr>& Items() const;
  XmlNodeObj* m_owner;  // counted
  Kind m_kind;
  long m_pos = 0;
  mutable std::vector<xmlNodePtr> m_items;
  mutable xmlNodePtr m_itemsOf = nullptr;
  mutable uint64_t m_itemsGeneration = 0;
};

class XmlImplementationObj : public RefCounted<IXMLDOMImplementation> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT hasFeature(const std::string& feature, const std::string& version, VARIANT_BOOL* has) override;
};

// Text of a node in the tree's UTF-8.
std::string NodeText(xmlNodePtr n);
// Evaluates an XPath expression on a node; the nodes in document order.
// The nodes the expression selects from the context, in document order;
// firstOnly may stop at the first of them.
HRESULT EvalXPath(XmlNodeObj* context, const std::string& expr, std::vector<xmlNodePtr>* out,
                  bool firstOnly = false);
// Converts a parse failure recorded by libxml2 into the error object's fields.
ParseErrorInfo ErrorInfoFrom(const xmlError* e, const std::string& source, const std::string& url);

}  // namespace xmlwrap_impl
