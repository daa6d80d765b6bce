// The interfaces of the XML component that the wrapper classes drive. They
// keep the component's member names and its result conventions: every member
// returns an HRESULT, S_FALSE answers "nothing there" with a null result, and
// strings are UTF-8. The objects behind them are this library's own, built on
// libxml2 and libxslt, and created through XmlCreateInstance.
#pragma once
#include <string>
#include "platform/comobj.h"

// The interface identifier of each interface, by type.
template <class I>
struct XmlIid;

// The macro ties three things to one number: a forward declaration, the identifier constant and
// the XmlIid specialisation that generic code looks up by type. For n = 23 the first GUID field
// becomes 0x5C1D0017 and the last byte 0x17. The last byte is brace-initialised from n, so a
// constant above 255 does not compile. The use supplies the closing semicolon.
#define XMLWRAP_IID(name, n)                                                                                 \
  struct name;                                                                                               \
  constexpr GUID IID_##name = {0x5C1D0000u + (n), 0x7A31, 0x4E2B, {0x9A, 0x10, 0x3C, 0x44, 0x00, 0x00, 0x00, (n)}}; \
  template <>                                                                                                \
  struct XmlIid<name> {                                                                                      \
    static const GUID& Get() { return IID_##name; }                                                          \
  }

// The second argument must differ from line to line. Two interfaces with the same number would get
// equal identifiers, and a lookup by identifier could not tell them apart. Once code has been
// built against a number, renumbering changes the identity of the interface, so new entries belong
// at the end.
XMLWRAP_IID(IXMLDOMNode, 1);
XMLWRAP_IID(IXMLDOMDocument, 2);
XMLWRAP_IID(IXMLDOMDocument2, 3);
XMLWRAP_IID(IXMLDOMParseError, 4);
XMLWRAP_IID(IXMLDOMImplementation, 5);
XMLWRAP_IID(IXMLDOMNodeList, 6);
XMLWRAP_IID(IXMLDOMNamedNodeMap, 7);
XMLWRAP_IID(IXMLDOMSelection, 8);
XMLWRAP_IID(IXMLDOMElement, 9);
XMLWRAP_IID(IXMLDOMAttribute, 10);
XMLWRAP_IID(IXMLDOMCharacterData, 11);
XMLWRAP_IID(IXMLDOMText, 12);
XMLWRAP_IID(IXMLDOMComment, 13);
XMLWRAP_IID(IXMLDOMCDATASection, 14);
XMLWRAP_IID(IXMLDOMProcessingInstruction, 15);
XMLWRAP_IID(IXMLDOMDocumentFragment, 16);
XMLWRAP_IID(IXMLDOMDocumentType, 17);
XMLWRAP_IID(IXMLDOMEntity, 18);
XMLWRAP_IID(IXMLDOMEntityReference, 19);
XMLWRAP_IID(IXMLDOMNotation, 20);
XMLWRAP_IID(IXMLDOMSchemaCollection, 21);
XMLWRAP_IID(IXMLDOMSchemaCollection2, 22);
XMLWRAP_IID(IXMLHTTPRequest, 23);
XMLWRAP_IID(IServerXMLHTTPRequest, 24);
XMLWRAP_IID(IXSLTemplate, 25);
XMLWRAP_IID(IXSLProcessor, 26);
XMLWRAP_IID(IMXAttributes, 27);
XMLWRAP_IID(IMXWriter, 28);
XMLWRAP_IID(IVBSAXAttributes, 29);
XMLWRAP_IID(IVBSAXXMLReader, 30);
XMLWRAP_IID(IVBSAXLocator, 31);
XMLWRAP_IID(XMLDOMDocumentEvents, 32);
// The number follows the order of this list, not the family: this interface is 33, while the one
// it extends is 24. Identifiers therefore say nothing about inheritance.
XMLWRAP_IID(IServerXMLHTTPRequest2, 33);
XMLWRAP_IID(ISchema, 34);
XMLWRAP_IID(ISchemaItem, 35);
XMLWRAP_IID(IVBSAXContentHandler, 36);
XMLWRAP_IID(IVBSAXDeclHandler, 37);
XMLWRAP_IID(IVBSAXDTDHandler, 38);
XMLWRAP_IID(IVBSAXLexicalHandler, 39);
XMLWRAP_IID(IVBSAXEntityResolver, 40);
XMLWRAP_IID(IVBSAXErrorHandler, 41);
XMLWRAP_IID(IVBSAXXMLFilter, 42);
XMLWRAP_IID(ISAXXMLReader, 43);
XMLWRAP_IID(IMXReaderControl, 44);
XMLWRAP_IID(ISAXContentHandler, 45);
XMLWRAP_IID(ISAXDeclHandler, 46);
XMLWRAP_IID(ISAXDTDHandler, 47);
XMLWRAP_IID(ISAXErrorHandler, 48);
XMLWRAP_IID(ISAXLexicalHandler, 49);
// The numbers run from 1 to 50 without a gap, so the next free one is 51. This entry gives
// 0x5C1D0032 as the first field of its identifier.
XMLWRAP_IID(ISAXAttributes, 50);

// The type library that describes the SAX handler interfaces (version 4.0).
constexpr GUID LIBID_XmlComponent = {0xF5078F18, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};

// Values 1 to 12 are the nodeType constants of the W3C DOM, so they can be exchanged as plain
// numbers and must not be reordered. Zero is no DOM node type, which leaves it free as a start
// value for an out parameter.
enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12
};

// The numbering starts at -1, so an option can't serve directly as an array index, and a test for
// "option < 0" would reject SXH_OPTION_URL.
enum SERVERXMLHTTP_OPTION {
  SXH_OPTION_URL = -1,
  SXH_OPTION_URL_CODEPAGE = 0,
  SXH_OPTION_ESCAPE_PERCENT_IN_URL = 1,
  SXH_OPTION_IGNORE_SERVER_SSL_CERT_ERROR_FLAGS = 2,
  SXH_OPTION_SELECT_CLIENT_SSL_CERT = 3
};

// Signatures below use pointers to these types before their definitions, and for a pointer a
// declaration is enough. IXMLDOMNode, for one, hands out lists, maps and documents that are
// defined after it.
struct IXMLDOMNode;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;
struct IXMLDOMSelection;
struct IXMLDOMSchemaCollection;

// The root of the node interfaces. The specialised ones inherit it virtually, so an object that
// offers several of them, such as a CDATA section that is also text and character data, has one
// IXMLDOMNode part. The price is that C++ forbids a static_cast from this type down to a derived
// one; going down takes QueryInterface or dynamic_cast.
struct IXMLDOMNode : IUnknown {
  virtual HRESULT get_nodeName(std::string* name) = 0;
  // The value is a variant because, in the DOM, elements and documents have no node value at all.
  // A string could not keep "no value" apart from an empty text.
  virtual HRESULT get_nodeValue(_variant_t* value) = 0;
  virtual HRESULT put_nodeValue(_variant_t value) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  virtual HRESULT get_childNodes(IXMLDOMNodeList** list) = 0;
  virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_lastChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_previousSibling(IXMLDOMNode** node) = 0;
  virtual HRESULT get_nextSibling(IXMLDOMNode** node) = 0;
  virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** map) = 0;
  // The reference child is a variant while the new child is a plain pointer, so a caller can pass
  // "none" as well as a node. In the DOM a missing reference child means that the new node goes to
  // the end, as with appendChild.
  virtual HRESULT insertBefore(IXMLDOMNode* newChild, _variant_t refChild, IXMLDOMNode** out) = 0;
  // The new child comes first and the old one second. Both have the same type, so the compiler
  // does not notice when they are swapped.
  virtual HRESULT replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out) = 0;
  virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;
  virtual HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out) = 0;
  virtual HRESULT hasChildNodes(VARIANT_BOOL* has) = 0;
  virtual HRESULT get_ownerDocument(IXMLDOMDocument** doc) = 0;
  // A deep clone takes the subtree along, a shallow one only the node itself. In the DOM the copy
  // has no parent until it is inserted somewhere.
  virtual HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) = 0;
  virtual HRESULT get_nodeTypeString(std::string* text) = 0;
  virtual HRESULT get_text(std::string* text) = 0;
  // Setting the text takes a const reference. The argument may be a temporary of the caller, so an
  // implementation that keeps it has to copy it; the same holds for the other string inputs in
  // these interfaces.
  virtual HRESULT put_text(const std::string& text) = 0;
  virtual HRESULT get_specified(VARIANT_BOOL* specified) = 0;
  virtual HRESULT get_definition(IXMLDOMNode** node) = 0;
  virtual HRESULT get_nodeTypedValue(_variant_t* value) = 0;
  virtual HRESULT put_nodeTypedValue(_variant_t value) = 0;
  virtual HRESULT get_dataType(_variant_t* type) = 0;
  virtual HRESULT put_dataType(const std::string& type) = 0;
  virtual HRESULT get_xml(std::string* xml) = 0;
  // This form returns the result as text. transformNodeToObject takes the same stylesheet node but
  // a variant that carries the destination, so there the result is delivered into the caller's
  // object and only the HRESULT comes back.
  virtual HRESULT transformNode(IXMLDOMNode* stylesheet, std::string* result) = 0;
  virtual HRESULT selectNodes(const std::string& query, IXMLDOMNodeList** list) = 0;
  // A query without a match falls under the S_FALSE rule. S_FALSE is a success code, so a test
  // with SUCCEEDED alone is not enough before the node is used; the pointer has to be tested too.
  virtual HRESULT selectSingleNode(const std::string& query, IXMLDOMNode** node) = 0;
  virtual HRESULT get_parsed(VARIANT_BOOL* parsed) = 0;
  virtual HRESULT get_namespaceURI(std::string* uri) = 0;
  virtual HRESULT get_prefix(std::string* prefix) = 0;
  virtual HRESULT get_baseName(std::string* name) = 0;
  virtual HRESULT transformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) = 0;
};

// The list can be read in two ways: by index through get_item, or in sequence through nextNode.
// nextNode takes no position, so the position is state of the list object, and two loops over the
// same list disturb each other. Call reset before walking it again, and end the loop on a null
// node, not on a failed HRESULT.
struct IXMLDOMNodeList : IUnknown {
  virtual HRESULT get_item(long index, IXMLDOMNode** node) = 0;
  virtual HRESULT get_length(long* length) = 0;
  virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT reset() = 0;
  virtual HRESULT get__newEnum(IUnknown** e) = 0;
};

// A list that also knows the expression and the context node it comes from. It derives from the
// list without virtual inheritance, so it can be passed wherever a list is expected. peekNode,
// removeNext and nextNode take no index and so work from the position that the object keeps.
struct IXMLDOMSelection : IXMLDOMNodeList {
  virtual HRESULT get_expr(std::string* expr) = 0;
  virtual HRESULT put_expr(const std::string& expr) = 0;
  virtual HRESULT get_context(IXMLDOMNode** node) = 0;
  virtual HRESULT putref_context(IXMLDOMNode* node) = 0;
  virtual HRESULT peekNode(IXMLDOMNode** node) = 0;
  virtual HRESULT matches(IXMLDOMNode* node, IXMLDOMNode** out) = 0;
  virtual HRESULT removeNext(IXMLDOMNode** node) = 0;
  virtual HRESULT removeAll() = 0;
  virtual HRESULT clone(IXMLDOMSelection** out) = 0;
  virtual HRESULT getProperty(const std::string& name, _variant_t* value) = 0;
  virtual HRESULT setProperty(const std::string& name, _variant_t value) = 0;
};

// Attributes, entities and notations are handed out in this form. It repeats the index and
// nextNode members of IXMLDOMNodeList but does not derive from it, so a map can't be passed where
// a list is wanted.
struct IXMLDOMNamedNodeMap : IUnknown {
  virtual HRESULT getNamedItem(const std::string& name, IXMLDOMNode** node) = 0;
  // No name is passed, because the node brings its own. In the DOM a node already stored under
  // that name is replaced and handed back through the out pointer.
  virtual HRESULT setNamedItem(IXMLDOMNode* node, IXMLDOMNode** out) = 0;
  virtual HRESULT removeNamedItem(const std::string& name, IXMLDOMNode** out) = 0;
  virtual HRESULT get_item(long index, IXMLDOMNode** node) = 0;
  virtual HRESULT get_length(long* length) = 0;
  // Looks up by base name and namespace URI, in this order, where getNamedItem takes the name as a
  // single string. Both arguments are strings, so swapping them compiles.
  virtual HRESULT getQualifiedItem(const std::string& baseName, const std::string& uri, IXMLDOMNode** node) = 0;
  virtual HRESULT removeQualifiedItem(const std::string& baseName, const std::string& uri, IXMLDOMNode** node) = 0;
  virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT reset() = 0;
  virtual HRESULT get__newEnum(IUnknown** e) = 0;
};

struct IXMLDOMAttribute;
// Attributes can be reached as values by name or as nodes of their own. The value form uses a
// variant, so an attribute that is absent can be told from one that is present but empty.
struct IXMLDOMElement : virtual IXMLDOMNode {
  virtual HRESULT get_tagName(std::string* name) = 0;
  virtual HRESULT getAttribute(const std::string& name, _variant_t* value) = 0;
  virtual HRESULT setAttribute(const std::string& name, _variant_t value) = 0;
  virtual HRESULT removeAttribute(const std::string& name) = 0;
  virtual HRESULT getAttributeNode(const std::string& name, IXMLDOMAttribute** attr) = 0;
  // In the DOM the out pointer receives the attribute node that the new one displaced, not the new
  // one, so it is null when the name was not in use before.
  virtual HRESULT setAttributeNode(IXMLDOMAttribute* attr, IXMLDOMAttribute** out) = 0;
  virtual HRESULT removeAttributeNode(IXMLDOMAttribute* attr, IXMLDOMAttribute** out) = 0;
  virtual HRESULT getElementsByTagName(const std::string& name, IXMLDOMNodeList** list) = 0;
  virtual HRESULT normalize() = 0;
};

// An attribute is a node but, in the DOM, not a child of its element: it has no parent and no
// siblings, and walking the children never meets it. It is reached through the element or its
// attribute map.
struct IXMLDOMAttribute : virtual IXMLDOMNode {
  virtual HRESULT get_name(std::string* name) = 0;
  virtual HRESULT get_value(_variant_t* value) = 0;
  virtual HRESULT put_value(_variant_t value) = 0;
};

struct IXMLDOMText;
// Offsets and counts should be worked out from get_length and not from std::string::size(). The
// strings hold UTF-8, where size() counts bytes: "é" is one character but two bytes. In the DOM
// replaceData(1, 2, "X") turns "abcdef" into "aXdef".
struct IXMLDOMCharacterData : virtual IXMLDOMNode {
  virtual HRESULT get_data(std::string* data) = 0;
  virtual HRESULT put_data(const std::string& data) = 0;
  virtual HRESULT get_length(long* length) = 0;
  virtual HRESULT substringData(long offset, long count, std::string* data) = 0;
  virtual HRESULT appendData(const std::string& data) = 0;
  virtual HRESULT insertData(long offset, const std::string& data) = 0;
  virtual HRESULT deleteData(long offset, long count) = 0;
  virtual HRESULT replaceData(long offset, long count, const std::string& data) = 0;
};

// In the DOM a split keeps the part before the offset in this node and puts the remainder into a
// new sibling right after it: "abcdef" split at 2 leaves "ab" here and returns "cdef".
struct IXMLDOMText : virtual IXMLDOMCharacterData {
  virtual HRESULT splitText(long offset, IXMLDOMText** rest) = 0;
};
// Adds no members; the separate type gives comments an identifier of their own to be asked for.
struct IXMLDOMComment : virtual IXMLDOMCharacterData {};
// Derives from text and not directly from character data, so a CDATA section can be split and is
// accepted where a text node is.
struct IXMLDOMCDATASection : virtual IXMLDOMText {};

// Has get_data and put_data like character data but does not derive from it, so there is no
// length, offset or partial edit: the data is read and replaced as a whole.
struct IXMLDOMProcessingInstruction : virtual IXMLDOMNode {
  virtual HRESULT get_target(std::string* target) = 0;
  virtual HRESULT get_data(std::string* data) = 0;
  virtual HRESULT put_data(const std::string& data) = 0;
};

// Adds nothing to the node members. In the DOM, inserting a fragment moves its children into the
// target and leaves the fragment itself empty.
struct IXMLDOMDocumentFragment : virtual IXMLDOMNode {};

struct IXMLDOMDocumentType : virtual IXMLDOMNode {
  virtual HRESULT get_name(std::string* name) = 0;
  virtual HRESULT get_entities(IXMLDOMNamedNodeMap** map) = 0;
  virtual HRESULT get_notations(IXMLDOMNamedNodeMap** map) = 0;
};

// The identifiers are variants because XML lets an entity do without them: an internal entity has
// neither. The notation name is a plain string, so for a parsed entity, which has no notation,
// there is only an empty text to show.
struct IXMLDOMEntity : virtual IXMLDOMNode {
  virtual HRESULT get_publicId(_variant_t* id) = 0;
  virtual HRESULT get_systemId(_variant_t* id) = 0;
  virtual HRESULT get_notationName(std::string* name) = 0;
};

struct IXMLDOMEntityReference : virtual IXMLDOMNode {};

// XML allows a notation to declare a public identifier, a system identifier or both, so either
// variant may be without a value.
struct IXMLDOMNotation : virtual IXMLDOMNode {
  virtual HRESULT get_publicId(_variant_t* id) = 0;
  virtual HRESULT get_systemId(_variant_t* id) = 0;
};

// Details of a parse or validation problem, kept as an object of its own. A document hands it out
// through get_parseError, and IXMLDOMDocument2::validate returns one directly.
struct IXMLDOMParseError : IUnknown {
  virtual HRESULT get_errorCode(long* code) = 0;
  virtual HRESULT get_url(std::string* url) = 0;
  virtual HRESULT get_reason(std::string* reason) = 0;
  virtual HRESULT get_srcText(std::string* text) = 0;
  virtual HRESULT get_line(long* line) = 0;
  virtual HRESULT get_linepos(long* pos) = 0;
  virtual HRESULT get_filepos(long* pos) = 0;
};

struct IXMLDOMImplementation : IUnknown {
  virtual HRESULT hasFeature(const std::string& feature, const std::string& version, VARIANT_BOOL* has) = 0;
};

// The document is itself a node and also the factory for the others. In the DOM a created node
// belongs to its document but has no parent, so it does not appear in the tree until it is
// inserted with appendChild or a similar call.
struct IXMLDOMDocument : virtual IXMLDOMNode {
  virtual HRESULT get_doctype(IXMLDOMDocumentType** doctype) = 0;
  virtual HRESULT get_implementation(IXMLDOMImplementation** impl) = 0;
  virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
  virtual HRESULT putref_documentElement(IXMLDOMElement* element) = 0;
  virtual HRESULT createElement(const std::string& tagName, IXMLDOMElement** element) = 0;
  virtual HRESULT createDocumentFragment(IXMLDOMDocumentFragment** fragment) = 0;
  virtual HRESULT createTextNode(const std::string& data, IXMLDOMText** text) = 0;
  virtual HRESULT createComment(const std::string& data, IXMLDOMComment** comment) = 0;
  virtual HRESULT createCDATASection(const std::string& data, IXMLDOMCDATASection** cdata) = 0;
  virtual HRESULT createProcessingInstruction(const std::string& target, const std::string& data,
                                              IXMLDOMProcessingInstruction** pi) = 0;
  virtual HRESULT createAttribute(const std::string& name, IXMLDOMAttribute** attr) = 0;
  virtual HRESULT createEntityReference(const std::string& name, IXMLDOMEntityReference** ref) = 0;
  virtual HRESULT getElementsByTagName(const std::string& name, IXMLDOMNodeList** list) = 0;
  // Among the create members only this one takes a namespace URI, so an element or attribute in a
  // namespace has to be made here. The type is a variant and not a DOMNodeType, which leaves the
  // caller free in how the type is given.
  virtual HRESULT createNode(_variant_t type, const std::string& name, const std::string& uri, IXMLDOMNode** node) = 0;
  virtual HRESULT nodeFromID(const std::string& id, IXMLDOMNode** node) = 0;
  // There are two answers: the HRESULT tells whether the call worked, and ok whether a document
  // was loaded. A caller that looks only at the HRESULT can miss a failed load; the reason is then
  // read from get_parseError. The variant lets the source be something other than a string, while
  // loadXML takes the XML text itself.
  virtual HRESULT load(_variant_t source, VARIANT_BOOL* ok) = 0;
  virtual HRESULT get_readyState(long* state) = 0;
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
  virtual HRESULT get_url(std::string* url) = 0;
  virtual HRESULT get_async(VARIANT_BOOL* async) = 0;
  virtual HRESULT put_async(VARIANT_BOOL async) = 0;
  virtual HRESULT abort() = 0;
  virtual HRESULT loadXML(const std::string& text, VARIANT_BOOL* ok) = 0;
  virtual HRESULT save(_variant_t destination) = 0;
  // This flag and the next two settings steer parsing, so they have to be set before load or
  // loadXML; a parse that is already over can't follow them.
  virtual HRESULT get_validateOnParse(VARIANT_BOOL* v) = 0;
  virtual HRESULT put_validateOnParse(VARIANT_BOOL v) = 0;
  virtual HRESULT get_resolveExternals(VARIANT_BOOL* v) = 0;
  virtual HRESULT put_resolveExternals(VARIANT_BOOL v) = 0;
  virtual HRESULT get_preserveWhiteSpace(VARIANT_BOOL* v) = 0;
  virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL v) = 0;
  // The handlers are variants here, whereas IXMLHTTPRequest takes an IDispatch pointer for the
  // same event, so code can't pass one form to both.
  virtual HRESULT put_onreadystatechange(_variant_t handler) = 0;
  virtual HRESULT put_ondataavailable(_variant_t handler) = 0;
  virtual HRESULT put_ontransformnode(_variant_t handler) = 0;
};

// The base is virtual again, so this interface and IXMLDOMDocument share one node part in the same
// object. get_schemas works with a variant while get_namespaces returns a typed collection.
struct IXMLDOMDocument2 : virtual IXMLDOMDocument {
  virtual HRESULT get_namespaces(IXMLDOMSchemaCollection** namespaces) = 0;
  virtual HRESULT get_schemas(_variant_t* schemas) = 0;
  virtual HRESULT putref_schemas(_variant_t schemas) = 0;
  // Validates on demand and returns its own error object. Whether the document is valid has to be
  // read from that object and the HRESULT together.
  virtual HRESULT validate(IXMLDOMParseError** error) = 0;
  virtual HRESULT setProperty(const std::string& name, _variant_t value) = 0;
  virtual HRESULT getProperty(const std::string& name, _variant_t* value) = 0;
};

// Event source interface of a document; documents do not hand it out.
struct XMLDOMDocumentEvents : IDispatch {};

// These two add nothing to IUnknown. They can be held, released and queried, and they give the
// results of getSchema and getDeclaration a type.
struct ISchema : IUnknown {};
struct ISchemaItem : IUnknown {};

// Schemas are stored under their namespace URI. Only the URIs can be read by index, so walking the
// collection means taking each URI from get_namespaceURI and passing it to get.
struct IXMLDOMSchemaCollection : IUnknown {
  virtual HRESULT add(const std::string& uri, _variant_t schema) = 0;
  virtual HRESULT get(const std::string& uri, IXMLDOMNode** schema) = 0;
  virtual HRESULT remove(const std::string& uri) = 0;
  virtual HRESULT get_length(long* length) = 0;
  virtual HRESULT get_namespaceURI(long index, std::string* uri) = 0;
  virtual HRESULT addCollection(IXMLDOMSchemaCollection* other) = 0;
  virtual HRESULT get__newEnum(IUnknown** e) = 0;
};

// Plain inheritance, so a pointer to this interface can be used wherever the base collection is
// wanted, for instance in addCollection. validate has no out parameter: its HRESULT is the only
// answer.
struct IXMLDOMSchemaCollection2 : IXMLDOMSchemaCollection {
  virtual HRESULT validate() = 0;
  virtual HRESULT put_validateOnLoad(VARIANT_BOOL v) = 0;
  virtual HRESULT get_validateOnLoad(VARIANT_BOOL* v) = 0;
  virtual HRESULT getSchema(const std::string& uri, ISchema** schema) = 0;
  virtual HRESULT getDeclaration(IXMLDOMNode* node, ISchemaItem** item) = 0;
};

// The calls have an order: open first, then request headers, then send, and the status and
// response members after that. async, user and password are variants so that a caller can leave
// them unspecified, which is not the same as passing an empty text.
struct IXMLHTTPRequest : IUnknown {
  virtual HRESULT open(const std::string& method, const std::string& url, _variant_t async, _variant_t user,
                       _variant_t password) = 0;
  virtual HRESULT setRequestHeader(const std::string& name, const std::string& value) = 0;
  virtual HRESULT getResponseHeader(const std::string& name, std::string* value) = 0;
  virtual HRESULT getAllResponseHeaders(std::string* headers) = 0;
  virtual HRESULT send(_variant_t body) = 0;
  virtual HRESULT abort() = 0;
  virtual HRESULT get_status(long* status) = 0;
  virtual HRESULT get_statusText(std::string* text) = 0;
  virtual HRESULT get_responseXML(IDispatch** doc) = 0;
  virtual HRESULT get_responseText(std::string* text) = 0;
  virtual HRESULT get_responseBody(_variant_t* body) = 0;
  virtual HRESULT get_responseStream(_variant_t* body) = 0;
  virtual HRESULT get_readyState(long* state) = 0;
  virtual HRESULT put_onreadystatechange(IDispatch* handler) = 0;
};

// Extends the request with limits and options. setTimeouts takes four values of the same type, in
// the order in which a request passes through its phases, so a mix-up is not caught by the
// compiler.
struct IServerXMLHTTPRequest : IXMLHTTPRequest {
  virtual HRESULT setTimeouts(long resolve, long connect, long send, long receive) = 0;
  // done is separate from the HRESULT: a wait that ends without a response can be reported through
  // the flag and need not be a failed call.
  virtual HRESULT waitForResponse(_variant_t timeout, VARIANT_BOOL* done) = 0;
  virtual HRESULT getOption(SERVERXMLHTTP_OPTION option, _variant_t* value) = 0;
  virtual HRESULT setOption(SERVERXMLHTTP_OPTION option, _variant_t value) = 0;
};
struct IServerXMLHTTPRequest2 : IServerXMLHTTPRequest {};

struct IXSLProcessor;
// Holds a stylesheet and makes processors for it. What belongs to a single run, such as input,
// parameters and output, is set on the processor, so several processors can work from one
// template.
struct IXSLTemplate : IUnknown {
  virtual HRESULT putref_stylesheet(IXMLDOMNode* stylesheet) = 0;
  virtual HRESULT get_stylesheet(IXMLDOMNode** stylesheet) = 0;
  virtual HRESULT createProcessor(IXSLProcessor** processor) = 0;
};

// Input, parameters and start mode are given before transform, and the result is read from
// get_output afterwards. transform reports completion in done, apart from the HRESULT.
struct IXSLProcessor : IUnknown {
  virtual HRESULT put_input(_variant_t input) = 0;
  virtual HRESULT get_input(_variant_t* input) = 0;
  virtual HRESULT get_ownerTemplate(IXSLTemplate** owner) = 0;
  virtual HRESULT setStartMode(const std::string& mode, const std::string& uri) = 0;
  virtual HRESULT get_startMode(std::string* mode) = 0;
  virtual HRESULT get_startModeURI(std::string* uri) = 0;
  virtual HRESULT put_output(_variant_t output) = 0;
  virtual HRESULT get_output(_variant_t* output) = 0;
  virtual HRESULT transform(VARIANT_BOOL* done) = 0;
  virtual HRESULT reset() = 0;
  virtual HRESULT get_readyState(long* state) = 0;
  // The base name comes first and the URI last, with the value between them. The SAX members below
  // take the URI before the local name, so arguments can't be copied from one side to the other.
  virtual HRESULT addParameter(const std::string& baseName, _variant_t value, const std::string& uri) = 0;
  virtual HRESULT addObject(IDispatch* object, const std::string& uri) = 0;
  virtual HRESULT get_stylesheet(IXMLDOMNode** stylesheet) = 0;
};

// SAX side. Handler interfaces take their texts by reference so that a
// handler may change them.
struct IVBSAXLocator : IUnknown {
  // In SAX the position is meaningful only while a handler call is running; between or after calls
  // it does not describe an event. Read it inside the callback and keep the numbers, not the
  // locator.
  virtual HRESULT get_columnNumber(long* column) = 0;
  virtual HRESULT get_lineNumber(long* line) = 0;
  virtual HRESULT get_publicId(std::string* id) = 0;
  virtual HRESULT get_systemId(std::string* id) = 0;
};

// The same facts can be read by index, by URI and local name, or by qualified name. In SAX the
// attributes are valid only during the startElement call that passes them, so a handler that needs
// them later copies them out.
struct IVBSAXAttributes : IUnknown {
  virtual HRESULT get_length(long* length) = 0;
  virtual HRESULT getURI(int index, std::string* uri) = 0;
  virtual HRESULT getLocalName(int index, std::string* name) = 0;
  virtual HRESULT getQName(int index, std::string* name) = 0;
  virtual HRESULT getIndexFromName(const std::string& uri, const std::string& localName, int* index) = 0;
  virtual HRESULT getIndexFromQName(const std::string& qName, int* index) = 0;
  virtual HRESULT getType(int index, std::string* type) = 0;
  virtual HRESULT getTypeFromName(const std::string& uri, const std::string& localName, std::string* type) = 0;
  virtual HRESULT getTypeFromQName(const std::string& qName, std::string* type) = 0;
  virtual HRESULT getValue(int index, std::string* value) = 0;
  virtual HRESULT getValueFromName(const std::string& uri, const std::string& localName, std::string* value) = 0;
  virtual HRESULT getValueFromQName(const std::string& qName, std::string* value) = 0;
};
struct ISAXAttributes : IVBSAXAttributes {};

// The writable counterpart, but not derived from IVBSAXAttributes: a pointer to this interface
// can't be given to startElement directly. The reading interface is a separate one, to be asked
// for on its own.
struct IMXAttributes : IUnknown {
  virtual HRESULT addAttribute(const std::string& uri, const std::string& localName, const std::string& qName,
                               const std::string& type, const std::string& value) = 0;
  virtual HRESULT addAttributeFromIndex(_variant_t attributes, int index) = 0;
  virtual HRESULT clear() = 0;
  virtual HRESULT removeAttribute(int index) = 0;
  virtual HRESULT setAttribute(int index, const std::string& uri, const std::string& localName,
                               const std::string& qName, const std::string& type, const std::string& value) = 0;
  virtual HRESULT setAttributes(_variant_t attributes) = 0;
  virtual HRESULT setLocalName(int index, const std::string& name) = 0;
  virtual HRESULT setQName(int index, const std::string& name) = 0;
  virtual HRESULT setType(int index, const std::string& type) = 0;
  virtual HRESULT setURI(int index, const std::string& uri) = 0;
  virtual HRESULT setValue(int index, const std::string& value) = 0;
};

// In SAX the locator comes before startDocument, a prefix mapping starts before the element that
// declares it, and it ends after that element's endElement. The handlers derive from IDispatch,
// whereas the reader that calls them derives from IUnknown.
struct IVBSAXContentHandler : IDispatch {
  virtual HRESULT putref_documentLocator(IVBSAXLocator* locator) = 0;
  virtual HRESULT startDocument() = 0;
  virtual HRESULT endDocument() = 0;
  virtual HRESULT startPrefixMapping(std::string* prefix, std::string* uri) = 0;
  virtual HRESULT endPrefixMapping(std::string* prefix) = 0;
  virtual HRESULT startElement(std::string* uri, std::string* localName, std::string* qName,
                               IVBSAXAttributes* attributes) = 0;
  virtual HRESULT endElement(std::string* uri, std::string* localName, std::string* qName) = 0;
  // SAX may deliver one run of text in several calls. A handler that needs the whole text collects
  // the pieces until the next event of another kind, and copies them, since the string belongs to
  // the caller.
  virtual HRESULT characters(std::string* text) = 0;
  virtual HRESULT ignorableWhitespace(std::string* text) = 0;
  virtual HRESULT processingInstruction(std::string* target, std::string* data) = 0;
  virtual HRESULT skippedEntity(std::string* name) = 0;
};
struct IVBSAXDeclHandler : IDispatch {
  virtual HRESULT elementDecl(std::string* name, std::string* model) = 0;
  virtual HRESULT attributeDecl(std::string* elementName, std::string* attributeName, std::string* type,
                                std::string* valueDefault, std::string* value) = 0;
  virtual HRESULT internalEntityDecl(std::string* name, std::string* value) = 0;
  virtual HRESULT externalEntityDecl(std::string* name, std::string* publicId, std::string* systemId) = 0;
};
struct IVBSAXDTDHandler : IDispatch {
  virtual HRESULT notationDecl(std::string* name, std::string* publicId, std::string* systemId) = 0;
  virtual HRESULT unparsedEntityDecl(std::string* name, std::string* publicId, std::string* systemId,
                                     std::string* notationName) = 0;
};
// startCDATA and endCDATA only mark the borders; the text between them still arrives through the
// content handler's characters. A handler that wants to keep CDATA sections therefore has to
// combine both interfaces.
struct IVBSAXLexicalHandler : IDispatch {
  virtual HRESULT startDTD(std::string* name, std::string* publicId, std::string* systemId) = 0;
  virtual HRESULT endDTD() = 0;
  virtual HRESULT startEntity(std::string* name) = 0;
  virtual HRESULT endEntity(std::string* name) = 0;
  virtual HRESULT startCDATA() = 0;
  virtual HRESULT endCDATA() = 0;
  virtual HRESULT comment(std::string* text) = 0;
};
struct IVBSAXEntityResolver : IDispatch {
  virtual HRESULT resolveEntity(std::string* publicId, std::string* systemId, _variant_t* input) = 0;
};
// In SAX an error is recoverable, such as a validity error, while after a fatal error the document
// is no longer usable. The three members have the same signature, so an implementation can lead
// them into one function.
struct IVBSAXErrorHandler : IDispatch {
  virtual HRESULT error(IVBSAXLocator* locator, std::string* message, long code) = 0;
  virtual HRESULT fatalError(IVBSAXLocator* locator, std::string* message, long code) = 0;
  virtual HRESULT ignorableWarning(IVBSAXLocator* locator, std::string* message, long code) = 0;
};

// The handlers, features and base URLs are set first; parse or parseURL then sends its events to
// them. Features are on or off, properties carry a variant. The handler setters take raw pointers,
// so null is a possible argument.
struct IVBSAXXMLReader : IUnknown {
  virtual HRESULT getFeature(const std::string& name, VARIANT_BOOL* value) = 0;
  virtual HRESULT putFeature(const std::string& name, VARIANT_BOOL value) = 0;
  virtual HRESULT getProperty(const std::string& name, _variant_t* value) = 0;
  virtual HRESULT putProperty(const std::string& name, _variant_t value) = 0;
  virtual HRESULT get_entityResolver(IVBSAXEntityResolver** resolver) = 0;
  virtual HRESULT putref_entityResolver(IVBSAXEntityResolver* resolver) = 0;
  virtual HRESULT get_contentHandler(IVBSAXContentHandler** handler) = 0;
  virtual HRESULT putref_contentHandler(IVBSAXContentHandler* handler) = 0;
  virtual HRESULT get_dtdHandler(IVBSAXDTDHandler** handler) = 0;
  virtual HRESULT putref_dtdHandler(IVBSAXDTDHandler* handler) = 0;
  virtual HRESULT get_errorHandler(IVBSAXErrorHandler** handler) = 0;
  virtual HRESULT putref_errorHandler(IVBSAXErrorHandler* handler) = 0;
  virtual HRESULT get_baseURL(std::string* url) = 0;
  virtual HRESULT put_baseURL(const std::string& url) = 0;
  virtual HRESULT get_secureBaseURL(std::string* url) = 0;
  virtual HRESULT put_secureBaseURL(const std::string& url) = 0;
  virtual HRESULT parse(_variant_t input) = 0;
  virtual HRESULT parseURL(const std::string& url) = 0;
};

// A filter has a reader as its parent, so filters and readers can be chained: events come from the
// parent and go on to the next handler.
struct IVBSAXXMLFilter : IDispatch {
  virtual HRESULT get_parent(IVBSAXXMLReader** parent) = 0;
  virtual HRESULT putref_parent(IVBSAXXMLReader* parent) = 0;
};

// The reader's and writer's other faces. They carry the same members as the
// interfaces they extend and are told apart by their identifiers.
struct ISAXXMLReader : IVBSAXXMLReader {};
// Not derived from the reader interface, so code that holds a reader has to ask for this one
// separately.
struct IMXReaderControl : IUnknown {
  virtual HRESULT abort() = 0;
  virtual HRESULT resume() = 0;
  virtual HRESULT suspend() = 0;
};
struct ISAXContentHandler : IVBSAXContentHandler {};
struct ISAXDeclHandler : IVBSAXDeclHandler {};
struct ISAXDTDHandler : IVBSAXDTDHandler {};
struct ISAXErrorHandler : IVBSAXErrorHandler {};
struct ISAXLexicalHandler : IVBSAXLexicalHandler {};

// Only the settings and the output are here. Events such as startElement are members of the
// handler interfaces, so a pointer to this type alone can't be fed with content. Encoding, version
// and standalone are parts of the XML declaration, so omitting the declaration also leaves them
// out of the text.
struct IMXWriter : IUnknown {
  virtual HRESULT put_output(_variant_t destination) = 0;
  virtual HRESULT get_output(_variant_t* destination) = 0;
  virtual HRESULT put_encoding(const std::string& encoding) = 0;
  virtual HRESULT get_encoding(std::string* encoding) = 0;
  virtual HRESULT put_byteOrderMark(VARIANT_BOOL v) = 0;
  virtual HRESULT get_byteOrderMark(VARIANT_BOOL* v) = 0;
  virtual HRESULT put_indent(VARIANT_BOOL v) = 0;
  virtual HRESULT get_indent(VARIANT_BOOL* v) = 0;
  virtual HRESULT put_standalone(VARIANT_BOOL v) = 0;
  virtual HRESULT get_standalone(VARIANT_BOOL* v) = 0;
  virtual HRESULT put_omitXMLDeclaration(VARIANT_BOOL v) = 0;
  virtual HRESULT get_omitXMLDeclaration(VARIANT_BOOL* v) = 0;
  virtual HRESULT put_version(const std::string& version) = 0;
  virtual HRESULT get_version(std::string* version) = 0;
  virtual HRESULT put_disableOutputEscaping(VARIANT_BOOL v) = 0;
  virtual HRESULT get_disableOutputEscaping(VARIANT_BOOL* v) = 0;
  virtual HRESULT flush() = 0;
};

// Creates one of this library's XML objects by class identifier, asking for
// one interface. Aggregation is not supported.
HRESULT XmlCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
// Resolves a class name ("DOMDocument.4.0", "XSLTemplate", "{...}") to its identifier.
HRESULT XmlCLSIDFromProgID(const std::string& progId, CLSID* clsid);
