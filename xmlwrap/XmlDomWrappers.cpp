// Generated from the operation tables of the wrapper classes: each operation
// converts its arguments, calls the member of the same name and throws
// CComException when the call fails.
#include <utility>

#include "xmlwrap/XmlDomWrappers.h"

using namespace xmlwrap_detail;

namespace {
// Returns the pointer untouched; the work is done by the parameter type, which makes the compiler
// convert a derived interface pointer, such as an IXMLDOMElement*, to IXMLDOMNode* before a shared
// node operation is called. A wrapper whose interface did not derive from IXMLDOMNode would fail
// to compile at the call. No reference is added or released, and a null pointer comes back null.
// The unnamed namespace keeps the one-letter name from clashing with other translation units.
inline IXMLDOMNode* N(IXMLDOMNode* p) { return p; }
// Does the same conversion for the character data interface, from which the text, comment and
// CDATA section interfaces derive. The processing instruction interface also has get_data and
// put_data but does not derive from IXMLDOMCharacterData, so its data methods further down call
// their own interface directly and cannot be routed through here.
inline IXMLDOMCharacterData* C(IXMLDOMCharacterData* p) { return p; }
}  // namespace

// Shows the pattern for string results: the call fills the local r, Check looks at the returned
// status, and only then is r converted and returned. Keeping Check in its own statement matters,
// because a failed call leaves by exception and its half-filled result is never handed to the
// caller. What the name contains depends on the node: a tag name for an element, but the fixed
// text "#text" for a text node.
std::string CXMLDOMNode::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
// Returns the variant as it came, with no text conversion, because a node value need not be a
// string. An element, for instance, has no value of its own and yields a variant of type VT_NULL.
// Callers should look at the type first: converting a VT_NULL _variant_t to a string raises
// _com_error, which a handler for CComException alone would not catch.
_variant_t CXMLDOMNode::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
// The parameter is taken by value and not read again, so std::move lets the call take over its
// contents instead of duplicating a string or adding a reference. Node kinds that hold no value,
// such as elements, refuse the assignment, and the refusal reaches the caller as an exception.
void CXMLDOMNode::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
// The empty braces start r at zero, which is NODE_INVALID in the DOMNodeType enumeration, so the
// variable holds a defined value even before the call writes it. Prefer this number to the text
// from GetNodeTypeString when branching on the node kind.
DOMNodeType CXMLDOMNode::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
// Shows the pattern for object results. Having no parent is not a failure: MSXML answers with a
// success code and a null pointer, so Check lets it pass and a wrapper around null is returned.
// Callers must test the wrapper before using it. Starting r at nullptr keeps that test meaningful
// if the call stores nothing, and wrapping after Check means no wrapper is built from a failed
// call.
CXMLDOMNode CXMLDOMNode::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
// The list is live: it follows later changes to the children. With children a, b and c, removing a
// while at index 0 moves b to index 0, so a loop that then goes on to index 1 skips b. Walk
// backwards by index when removing. A node without children gives an empty list, not a null one.
CXMLDOMNodeList CXMLDOMNode::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
// Starts a walk over the children: take the first child, then call GetNextSibling on each result
// until the wrapper holds null. For a childless node the first result is already null, so the test
// belongs before the loop body.
CXMLDOMNode CXMLDOMNode::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMNode::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMNode::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
// When the loop body removes or moves the current node, fetch the next sibling beforehand. A
// detached node has no siblings, so asking afterwards gives null and ends the walk early.
CXMLDOMNode CXMLDOMNode::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
// Node kinds that cannot carry attributes, such as text and comments, give a null map, while an
// element without attributes gives an empty map. Code that accepts arbitrary nodes must therefore
// test the wrapper before it asks for a length or an item.
CXMLDOMNamedNodeMap CXMLDOMNode::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
// The reference child is a variant so that it can also be null, which means "at the end". With
// children a and b, inserting x before b gives a, x, b; inserting it before null gives a, b, x. A
// node that already has a parent is moved, not copied. newChild is a raw pointer, so the caller's
// reference must last through the call.
CXMLDOMNode CXMLDOMNode::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
// The new node comes first and the one to be replaced second. Both have the same pointer type, so
// swapped arguments still compile. On success the returned wrapper holds the old child, now
// outside the tree, and not the node that took its place.
CXMLDOMNode CXMLDOMNode::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
// The node is only detached, not destroyed: the returned wrapper refers to it, and it can be
// inserted elsewhere in the same document. Passing a node that is not a child of this one fails
// and so throws.
CXMLDOMNode CXMLDOMNode::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
// Adds the node after the last child and returns that same node. If it already sits somewhere in
// the tree it is taken out of its old place first, so appending the present first child of a, b, c
// gives b, c, a. Appending a document fragment inserts the fragment's children and leaves the
// fragment empty.
CXMLDOMNode CXMLDOMNode::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
// Widens the VARIANT_BOOL to int without changing its value. True is VARIANT_TRUE, which is -1, so
// the result is -1 or 0. Test it against zero; a comparison with 1 would miss a true answer. The
// other methods that return int from a VARIANT_BOOL behave in the same way.
int CXMLDOMNode::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
// Gives the document that the node belongs to, whether or not the node has been placed in the
// tree. The result is typed as the basic document wrapper even when the document object also
// supports IXMLDOMDocument2.
CXMLDOMDocument CXMLDOMNode::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
// The cast narrows the int to the 16 bits of a VARIANT_BOOL and does not turn other non-zero
// values into VARIANT_TRUE: -1 stays -1 and 0 stays 0, but 65536 would become 0. Pass one of the
// two defined values. A shallow clone of an element keeps its attributes but not its children, and
// the copy has no parent until it is inserted.
CXMLDOMNode CXMLDOMNode::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMNode::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
// Joins the text of the node and its descendants into one string, so the boundaries between child
// elements are lost. For an element holding "one" followed by a child with "two", the result runs
// both pieces together.
std::string CXMLDOMNode::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
// Replaces the whole content of an element, so child elements are dropped along with old text. The
// argument is plain text, not markup: setting "a<b" stores those three characters, and GetXml then
// shows the middle one as an entity. The converted argument lives until the end of the full
// expression, which covers the call and Check.
void CXMLDOMNode::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
// Tells whether the value was given explicitly or came from a default in the DTD or schema. This
// mostly matters for attributes, where a defaulted one looks like any other in the attribute map.
int CXMLDOMNode::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMNode::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
// Differs from GetNodeValue in that the value is converted according to the node's data type. With
// the type set to "int" and the text "42", the variant holds a number; without a type it holds a
// string. Text that does not fit the declared type makes the call fail.
_variant_t CXMLDOMNode::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
// The variant is interpreted through the node's current data type, so call SetDataType first when
// a typed value is to be stored. Done the other way round, the value is written under the earlier
// type.
void CXMLDOMNode::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
// The getter returns a variant although SetDataType takes text, because a node without a declared
// type answers with a null variant. The pair is therefore not symmetrical: check the variant
// before turning it into the text that the setter needs.
_variant_t CXMLDOMNode::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMNode::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
// Serialises this node together with everything below it, so the cost grows with the subtree. Read
// it once and keep the string when it is needed repeatedly in a loop.
std::string CXMLDOMNode::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
// The stylesheet is itself a node, normally a loaded stylesheet document, and remains owned by the
// caller. Both trees must have finished loading before the call. The output comes back as text;
// use TransformNodeToObject when the result is to be processed further as a tree or written to a
// stream.
std::string CXMLDOMNode::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
// Evaluates the query with this node as its context. No match is an ordinary result and gives an
// empty list, whereas a malformed query fails and throws, so callers need to handle the two
// separately.
CXMLDOMNodeList CXMLDOMNode::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
// Returns the first match in document order, or a wrapper around null when nothing matches.
// Chaining another call straight onto the result is therefore valid only where the node is known
// to exist.
CXMLDOMNode CXMLDOMNode::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
// Reports whether this node and its descendants have been parsed, which is of use while a document
// is still loading asynchronously. A zero means that the subtree may still be growing.
int CXMLDOMNode::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
// This getter, GetPrefix and GetBaseName split up what GetNodeName shows as one string. For
// "x:item" the prefix is "x" and the base name is "item", while the URI is the one bound to x.
// Compare the URI and base name when matching, since two documents may use different prefixes for
// the same namespace.
std::string CXMLDOMNode::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMNode::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMNode::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
// Nothing is returned because the result goes into the object held by the output variant, for
// example another document or a stream. Although the variant is passed by value and moved on, it
// refers to the caller's object, so the caller sees the result through its own reference.
void CXMLDOMNode::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// Repeats the node operations for the element wrapper. These bodies do not forward to the
// CXMLDOMNode methods but go to the interface themselves, so a change of behaviour made in one
// block has to be carried into the matching blocks for the other node wrappers, or the same
// operation would act differently depending on the wrapper used.
std::string CXMLDOMElement::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMElement::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
// An element has no node value, so this assignment fails and throws, and the getter beside it
// yields a null variant. Use SetText for the content, or SetAttribute for an attribute.
void CXMLDOMElement::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMElement::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
CXMLDOMNode CXMLDOMElement::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMElement::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMElement::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMElement::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMElement::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMElement::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
// For an element the map is present even when it holds nothing, so its length can be read without
// a null test. The map is live, so removing attributes while counting upwards skips entries in the
// same way as with a child list.
CXMLDOMNamedNodeMap CXMLDOMElement::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMElement::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMElement::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMElement::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
// The argument is an interface pointer rather than a wrapper class, so wrappers of different node
// types can be the source of the child. The node has to suit this document and position; if it
// does not, the call fails and the tree is left without the new child.
CXMLDOMNode CXMLDOMElement::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMElement::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMElement::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
// Cloning an element copies its attributes in both modes; the argument decides only about the
// children. A deep clone also duplicates ID attributes, so give the copy a new ID before inserting
// it if the IDs have to be unique.
CXMLDOMNode CXMLDOMElement::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMElement::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMElement::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMElement::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMElement::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMElement::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMElement::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMElement::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMElement::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMElement::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMElement::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMElement::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
// A path beginning with "//" is evaluated from the root of the document, even though it is called
// on an element. To stay inside this element's subtree, begin with ".//", as in ".//item".
CXMLDOMNodeList CXMLDOMElement::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMElement::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMElement::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMElement::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMElement::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMElement::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMElement::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// For an attribute the node name is the attribute's full name including any prefix, the same text
// that GetName obtains from the attribute interface. The node form is handy in code that treats
// attributes and other nodes alike.
std::string CXMLDOMAttribute::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMAttribute::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
// Changes the attribute's value in place, as SetValue does through the attribute's own interface.
// Unlike the element version, this assignment is meaningful, because an attribute does have a node
// value.
void CXMLDOMAttribute::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMAttribute::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
// Attributes are not children of their element, so the parent comes back null even for an
// attribute that is attached. Code that climbs from a node to the root stops at once if it starts
// from an attribute; keep the element at hand instead.
CXMLDOMNode CXMLDOMAttribute::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMAttribute::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMAttribute::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMAttribute::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMAttribute::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
// An attribute also has no siblings in the tree, so this gives null and cannot be used to step
// from one attribute to another. Use the element's attribute map with GetItem or NextNode for
// that.
CXMLDOMNode CXMLDOMAttribute::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMAttribute::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMAttribute::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMAttribute::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMAttribute::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMAttribute::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMAttribute::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMAttribute::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMAttribute::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMAttribute::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMAttribute::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMAttribute::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
// Here the flag has its main use: zero means that the attribute was supplied by a default
// declaration and was not written in the source, which lets a caller leave such attributes out
// when copying.
int CXMLDOMAttribute::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMAttribute::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMAttribute::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMAttribute::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMAttribute::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMAttribute::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMAttribute::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMAttribute::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMAttribute::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMAttribute::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMAttribute::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMAttribute::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMAttribute::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMAttribute::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMAttribute::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// Gives access to text-like nodes at node level, while the editing operations of the same wrapper
// come much further down and go through the character data interface. Both sets act on one
// underlying object, so a change made through one is seen by the other.
std::string CXMLDOMCharacterData::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMCharacterData::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
// Replaces the whole character content, with the same effect as SetData, but takes a variant
// rather than a C string. For a change to part of the text, the offset-based methods avoid reading
// and rewriting the rest.
void CXMLDOMCharacterData::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMCharacterData::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
CXMLDOMNode CXMLDOMCharacterData::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMCharacterData::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMCharacterData::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCharacterData::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCharacterData::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCharacterData::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMCharacterData::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMCharacterData::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCharacterData::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCharacterData::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
// Character data nodes are leaves: they cannot take children, so this call fails and throws. The
// same holds for InsertBefore on this wrapper. To put something next to a text node, call the
// insertion method of its parent.
CXMLDOMNode CXMLDOMCharacterData::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMCharacterData::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMCharacterData::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMCharacterData::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMCharacterData::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMCharacterData::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMCharacterData::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMCharacterData::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMCharacterData::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMCharacterData::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMCharacterData::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMCharacterData::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMCharacterData::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMCharacterData::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMCharacterData::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMCharacterData::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMCharacterData::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMCharacterData::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMCharacterData::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMCharacterData::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMCharacterData::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMCharacterData::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// The name of a text node is the constant "#text", so it identifies the kind of node but not a
// particular one. To learn which field the text belongs to, ask GetParentNode for its name.
std::string CXMLDOMText::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMText::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMText::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMText::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
CXMLDOMNode CXMLDOMText::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMText::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMText::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMText::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMText::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
// The next sibling may be another text node, because splitting or inserting can leave several in a
// row. Code that wants the full run must keep walking while the type is text, or normalise the
// parent element first.
CXMLDOMNode CXMLDOMText::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMText::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMText::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMText::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMText::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMText::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMText::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMText::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMText::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMText::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
// For a text node, compare with GetData: this goes through the node interface and may apply white
// space handling, whereas GetData returns the stored characters. Use GetData where offsets are
// going to be computed from the result.
std::string CXMLDOMText::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMText::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMText::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMText::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMText::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMText::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMText::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMText::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMText::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMText::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMText::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMText::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMText::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMText::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMText::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMText::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMText::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// Comments appear in the child list beside elements and text, under the constant name "#comment".
// A loop that expects only elements must filter by node type, or a comment added to the source
// changes its result.
std::string CXMLDOMComment::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMComment::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMComment::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMComment::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
CXMLDOMNode CXMLDOMComment::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMComment::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMComment::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMComment::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMComment::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMComment::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMComment::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMComment::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMComment::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMComment::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMComment::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMComment::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMComment::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
// A comment has no children, so a deep and a shallow clone give the same result: a separate node
// with the same characters and no parent.
CXMLDOMNode CXMLDOMComment::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMComment::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMComment::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMComment::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMComment::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMComment::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMComment::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMComment::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMComment::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMComment::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMComment::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMComment::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMComment::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMComment::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMComment::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMComment::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMComment::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMComment::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMComment::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// The constant name is "#cdata-section", and the node type differs from that of plain text
// although both hold characters. A test for the text type alone therefore misses content written
// in CDATA form.
std::string CXMLDOMCDATASection::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMCDATASection::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMCDATASection::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMCDATASection::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
CXMLDOMNode CXMLDOMCDATASection::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMCDATASection::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMCDATASection::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCDATASection::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCDATASection::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCDATASection::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMCDATASection::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMCDATASection::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCDATASection::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCDATASection::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMCDATASection::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMCDATASection::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMCDATASection::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMCDATASection::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMCDATASection::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMCDATASection::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMCDATASection::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMCDATASection::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMCDATASection::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMCDATASection::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMCDATASection::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMCDATASection::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMCDATASection::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
// Serialised form and content differ here: this returns the characters inside their CDATA
// delimiters, whereas GetData returns only the characters. Characters such as "<" and "&" are
// written as they are and not as entities.
std::string CXMLDOMCDATASection::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMCDATASection::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMCDATASection::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMCDATASection::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMCDATASection::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMCDATASection::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMCDATASection::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMCDATASection::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMCDATASection::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// For a processing instruction the node name is its target and the node value is the rest of its
// content. With <?style a="1"?> the name is "style" and the value is a="1".
std::string CXMLDOMProcessingInstruction::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMProcessingInstruction::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMProcessingInstruction::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMProcessingInstruction::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
CXMLDOMNode CXMLDOMProcessingInstruction::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMProcessingInstruction::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMProcessingInstruction::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMProcessingInstruction::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMProcessingInstruction::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMProcessingInstruction::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
// What follows the target only looks like attributes and is one plain string, so do not expect a
// map for ordinary processing instructions. Read GetData and take the string apart when a single
// pseudo-attribute is wanted.
CXMLDOMNamedNodeMap CXMLDOMProcessingInstruction::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMProcessingInstruction::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMProcessingInstruction::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMProcessingInstruction::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMProcessingInstruction::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMProcessingInstruction::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMProcessingInstruction::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMProcessingInstruction::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMProcessingInstruction::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMProcessingInstruction::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMProcessingInstruction::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMProcessingInstruction::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMProcessingInstruction::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMProcessingInstruction::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMProcessingInstruction::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMProcessingInstruction::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMProcessingInstruction::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMProcessingInstruction::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMProcessingInstruction::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMProcessingInstruction::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMProcessingInstruction::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMProcessingInstruction::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMProcessingInstruction::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMProcessingInstruction::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMProcessingInstruction::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMProcessingInstruction::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// A document fragment is a loose container with the constant name "#document-fragment". Build
// several siblings under it and then insert it once, so the target tree is changed by a single
// call.
std::string CXMLDOMDocumentFragment::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMDocumentFragment::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMDocumentFragment::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMDocumentFragment::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
// The answer is null: a fragment never becomes part of a tree itself, since only its children move
// when it is inserted. The children then report the real parent and no longer this fragment.
CXMLDOMNode CXMLDOMDocumentFragment::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMDocumentFragment::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMDocumentFragment::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentFragment::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentFragment::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentFragment::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMDocumentFragment::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMDocumentFragment::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentFragment::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentFragment::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
// Children collect here in the order of the calls. Once the fragment has been inserted elsewhere
// it is empty, so the same wrapper can be filled again for the next batch.
CXMLDOMNode CXMLDOMDocumentFragment::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMDocumentFragment::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMDocumentFragment::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMDocumentFragment::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMDocumentFragment::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMDocumentFragment::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMDocumentFragment::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMDocumentFragment::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMDocumentFragment::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMDocumentFragment::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMDocumentFragment::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMDocumentFragment::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMDocumentFragment::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMDocumentFragment::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMDocumentFragment::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMDocumentFragment::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMDocumentFragment::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMDocumentFragment::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMDocumentFragment::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMDocumentFragment::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMDocumentFragment::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMDocumentFragment::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// For a document type the node name is the name written in the DOCTYPE declaration, equal to what
// GetName returns. It is the name the root element should have, which validation compares with the
// actual root.
std::string CXMLDOMDocumentType::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMDocumentType::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMDocumentType::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMDocumentType::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
CXMLDOMNode CXMLDOMDocumentType::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMDocumentType::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMDocumentType::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentType::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentType::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentType::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMDocumentType::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
// The document type node is read-only, so changes to its content through the node methods fail and
// throw. To use another DTD, load a document whose text contains the desired declaration.
CXMLDOMNode CXMLDOMDocumentType::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentType::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentType::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocumentType::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMDocumentType::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMDocumentType::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMDocumentType::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMDocumentType::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMDocumentType::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMDocumentType::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMDocumentType::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMDocumentType::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMDocumentType::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMDocumentType::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMDocumentType::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMDocumentType::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMDocumentType::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMDocumentType::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMDocumentType::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMDocumentType::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMDocumentType::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMDocumentType::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMDocumentType::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMDocumentType::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMDocumentType::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// An entity node stands for the declaration in the DTD, not for a place where the entity is used.
// Such nodes are reached through the entity map of the document type, and their name is the key in
// that map.
std::string CXMLDOMEntity::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMEntity::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMEntity::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMEntity::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
// Entity declarations are held in a map rather than in the ordinary child order, so do not rely on
// climbing from here to the root. GetOwnerDocument leads to the document.
CXMLDOMNode CXMLDOMEntity::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMEntity::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMEntity::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntity::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntity::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntity::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMEntity::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMEntity::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntity::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntity::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntity::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMEntity::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMEntity::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMEntity::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMEntity::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMEntity::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMEntity::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMEntity::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMEntity::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMEntity::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMEntity::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMEntity::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMEntity::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMEntity::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMEntity::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMEntity::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMEntity::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMEntity::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMEntity::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMEntity::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMEntity::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMEntity::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// The node name is the name of the entity referred to, without "&" and ";". For &logo; it is
// "logo", which can be looked up in the entity map of the document type to find the declaration.
std::string CXMLDOMEntityReference::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMEntityReference::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMEntityReference::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMEntityReference::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
CXMLDOMNode CXMLDOMEntityReference::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
// The children represent the replacement content of the entity and are read-only. To change the
// text at this place, replace the whole reference in its parent with a new text node.
CXMLDOMNodeList CXMLDOMEntityReference::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMEntityReference::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntityReference::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntityReference::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntityReference::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMEntityReference::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMEntityReference::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntityReference::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntityReference::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMEntityReference::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMEntityReference::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMEntityReference::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMEntityReference::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMEntityReference::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMEntityReference::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMEntityReference::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMEntityReference::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMEntityReference::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMEntityReference::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMEntityReference::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMEntityReference::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMEntityReference::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMEntityReference::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMEntityReference::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMEntityReference::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMEntityReference::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMEntityReference::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMEntityReference::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMEntityReference::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMEntityReference::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMEntityReference::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// A notation, like an entity, is a DTD declaration found through a map of the document type. It
// has no content of its own: its information is in the public and system identifiers.
std::string CXMLDOMNotation::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMNotation::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMNotation::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMNotation::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
// A notation has no parent in the document tree, so the returned wrapper holds null. Tree-walking
// code that is handed a notation has to stop at this point.
CXMLDOMNode CXMLDOMNotation::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMNotation::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMNotation::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMNotation::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMNotation::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMNotation::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMNotation::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMNotation::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMNotation::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMNotation::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMNotation::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMNotation::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
CXMLDOMDocument CXMLDOMNotation::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMNotation::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMNotation::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMNotation::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMNotation::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMNotation::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMNotation::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMNotation::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMNotation::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMNotation::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMNotation::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMNotation::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMNotation::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
CXMLDOMNodeList CXMLDOMNotation::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMNotation::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMNotation::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMNotation::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMNotation::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMNotation::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMNotation::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// Treats the whole document as a node, named "#document". Its children include the root element
// but also comments and processing instructions outside it, so the first child is not necessarily
// the root; GetDocumentElement gives that directly.
std::string CXMLDOMDocument::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMDocument::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMDocument::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMDocument::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
CXMLDOMNode CXMLDOMDocument::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMDocument::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMDocument::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMDocument::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMDocument::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
// A document can hold only one element at the top level. A second one is refused and throws, so
// add further elements to the root element instead.
CXMLDOMNode CXMLDOMDocument::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMDocument::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
// A document has no owner, so the wrapper returned here holds null. Helper code that gets the
// document from any node must handle a document passed in as that node, for example by testing the
// node type first.
CXMLDOMDocument CXMLDOMDocument::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
// With a true argument this copies the complete tree into an independent document, which allows
// changes to be tried out without touching the original. The return type is the plain node
// wrapper, so document methods need the document interface to be requested from it.
CXMLDOMNode CXMLDOMDocument::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMDocument::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMDocument::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
// A document node does not accept text directly, so this fails and throws. Set the text on the
// root element, or use LoadXML when the entire content is to be replaced.
void CXMLDOMDocument::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMDocument::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMDocument::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMDocument::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMDocument::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMDocument::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMDocument::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMDocument::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMDocument::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
// Queries called on the document start above the root element. For a root named list with item
// children, "list/item" matches here, while the same path called on the root element would look
// for another list inside it.
CXMLDOMNodeList CXMLDOMDocument::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMDocument::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMDocument::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMDocument::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMDocument::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMDocument::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMDocument::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// Provides the same node operations once more for the extended document wrapper. Its interface
// derives from IXMLDOMDocument and so from IXMLDOMNode, which is why the pointer can be converted
// in one step.
std::string CXMLDOMDocument2::GetNodeName() { std::string r; Check(N(Ptr(P()))->get_nodeName(&r)); return Out(r); }
_variant_t CXMLDOMDocument2::GetNodeValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeValue(&r)); return r; }
void CXMLDOMDocument2::SetNodeValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeValue(std::move(value))); }
DOMNodeType CXMLDOMDocument2::GetNodeType() { DOMNodeType r{}; Check(N(Ptr(P()))->get_nodeType(&r)); return r; }
CXMLDOMNode CXMLDOMDocument2::GetParentNode() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_parentNode(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNodeList CXMLDOMDocument2::GetChildNodes() { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->get_childNodes(&r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMDocument2::GetFirstChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_firstChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument2::GetLastChild() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_lastChild(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument2::GetPreviousSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_previousSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument2::GetNextSibling() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_nextSibling(&r)); return CXMLDOMNode(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMDocument2::GetAttributes() { IXMLDOMNamedNodeMap* r = nullptr; Check(N(Ptr(P()))->get_attributes(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNode CXMLDOMDocument2::InsertBefore(IXMLDOMNode* newChild, _variant_t refChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->insertBefore(newChild, std::move(refChild), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument2::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->replaceChild(newChild, oldChild, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument2::RemoveChild(IXMLDOMNode* child) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->removeChild(child, &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument2::AppendChild(IXMLDOMNode* newChild) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->appendChild(newChild, &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMDocument2::HasChildNodes() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->hasChildNodes(&r)); return r; }
// The result type is the basic document wrapper, which lacks Validate, the schema methods and the
// property methods. Keep the extended wrapper where those are needed, as they cannot be called on
// this result.
CXMLDOMDocument CXMLDOMDocument2::GetOwnerDocument() { IXMLDOMDocument* r = nullptr; Check(N(Ptr(P()))->get_ownerDocument(&r)); return CXMLDOMDocument(r, 0); }
CXMLDOMNode CXMLDOMDocument2::CloneNode(int deep) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->cloneNode(static_cast<VARIANT_BOOL>(deep), &r)); return CXMLDOMNode(r, 0); }
std::string CXMLDOMDocument2::GetNodeTypeString() { std::string r; Check(N(Ptr(P()))->get_nodeTypeString(&r)); return Out(r); }
std::string CXMLDOMDocument2::GetText() { std::string r; Check(N(Ptr(P()))->get_text(&r)); return Out(r); }
void CXMLDOMDocument2::SetText(const char* text) { Check(N(Ptr(P()))->put_text(In(text))); }
int CXMLDOMDocument2::GetSpecified() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_specified(&r)); return r; }
CXMLDOMNode CXMLDOMDocument2::GetDefinition() { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->get_definition(&r)); return CXMLDOMNode(r, 0); }
_variant_t CXMLDOMDocument2::GetNodeTypedValue() { _variant_t r; Check(N(Ptr(P()))->get_nodeTypedValue(&r)); return r; }
void CXMLDOMDocument2::SetNodeTypedValue(_variant_t value) { Check(N(Ptr(P()))->put_nodeTypedValue(std::move(value))); }
_variant_t CXMLDOMDocument2::GetDataType() { _variant_t r; Check(N(Ptr(P()))->get_dataType(&r)); return r; }
void CXMLDOMDocument2::SetDataType(const char* type) { Check(N(Ptr(P()))->put_dataType(In(type))); }
std::string CXMLDOMDocument2::GetXml() { std::string r; Check(N(Ptr(P()))->get_xml(&r)); return Out(r); }
std::string CXMLDOMDocument2::TransformNode(IXMLDOMNode* stylesheet) { std::string r; Check(N(Ptr(P()))->transformNode(stylesheet, &r)); return Out(r); }
// How the query is read depends on document-wide settings made through SetProperty, such as
// SelectionLanguage and SelectionNamespaces. Set them before the first query; a prefix in a path
// that has not been declared there makes the call fail, even if the document itself declares it.
CXMLDOMNodeList CXMLDOMDocument2::SelectNodes(const char* query) { IXMLDOMNodeList* r = nullptr; Check(N(Ptr(P()))->selectNodes(In(query), &r)); return CXMLDOMNodeList(r, 0); }
CXMLDOMNode CXMLDOMDocument2::SelectSingleNode(const char* query) { IXMLDOMNode* r = nullptr; Check(N(Ptr(P()))->selectSingleNode(In(query), &r)); return CXMLDOMNode(r, 0); }
int CXMLDOMDocument2::GetParsed() { VARIANT_BOOL r = 0; Check(N(Ptr(P()))->get_parsed(&r)); return r; }
std::string CXMLDOMDocument2::GetNamespaceURI() { std::string r; Check(N(Ptr(P()))->get_namespaceURI(&r)); return Out(r); }
std::string CXMLDOMDocument2::GetPrefix() { std::string r; Check(N(Ptr(P()))->get_prefix(&r)); return Out(r); }
std::string CXMLDOMDocument2::GetBaseName() { std::string r; Check(N(Ptr(P()))->get_baseName(&r)); return Out(r); }
void CXMLDOMDocument2::TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) { Check(N(Ptr(P()))->transformNodeToObject(stylesheet, std::move(output))); }

// First of the methods that go through C to the character data interface. It returns the stored
// characters, with entities already resolved, so the result can differ in length from the same
// passage in GetXml.
std::string CXMLDOMCharacterData::GetData() { std::string r; Check(C(Ptr(P()))->get_data(&r)); return Out(r); }
void CXMLDOMCharacterData::SetData(const char* data) { Check(C(Ptr(P()))->put_data(In(data))); }
// Valid offsets for the editing methods run from zero to this length, where the length itself
// means the position after the last character. Read it again after an edit, since a stored length
// no longer fits the changed text.
long CXMLDOMCharacterData::GetLength() { long r = 0; Check(C(Ptr(P()))->get_length(&r)); return r; }
// Offsets count from zero. From "hello world", offset 6 and count 5 give "world". A count that
// reaches past the end is cut back, so 6 and 50 give the same, but a negative number or an offset
// beyond the end fails. Both parameters are long, so exchanging them compiles.
std::string CXMLDOMCharacterData::SubstringData(long offset, long count) { std::string r; Check(C(Ptr(P()))->substringData(offset, count, &r)); return Out(r); }
void CXMLDOMCharacterData::AppendData(const char* data) { Check(C(Ptr(P()))->appendData(In(data))); }
// The new text goes in front of the character at the offset: inserting "," at 5 in "hello world"
// gives "hello, world". An offset equal to the length has the effect of AppendData. Offsets after
// that point, if saved earlier, have to be raised by the inserted length.
void CXMLDOMCharacterData::InsertData(long offset, const char* data) { Check(C(Ptr(P()))->insertData(offset, In(data))); }
// Removes from the offset on: 5 and 6 applied to "hello world" leave "hello". When several ranges
// are to be removed, begin with the one nearest the end, so the offsets of the others stay right.
void CXMLDOMCharacterData::DeleteData(long offset, long count) { Check(C(Ptr(P()))->deleteData(offset, count)); }
// Combines a deletion and an insertion at one offset, and the new text need not be as long as the
// old. Replacing 0 and 5 in "hello world" with "goodbye" gives "goodbye world", moving what
// follows by two places.
void CXMLDOMCharacterData::ReplaceData(long offset, long count, const char* data) { Check(C(Ptr(P()))->replaceData(offset, count, In(data))); }

std::string CXMLDOMText::GetData() { std::string r; Check(C(Ptr(P()))->get_data(&r)); return Out(r); }
// Replaces the characters of this one text node and leaves its siblings alone. That makes it the
// gentler choice when the parent also has child elements, which setting the text of the parent
// would remove.
void CXMLDOMText::SetData(const char* data) { Check(C(Ptr(P()))->put_data(In(data))); }
long CXMLDOMText::GetLength() { long r = 0; Check(C(Ptr(P()))->get_length(&r)); return r; }
std::string CXMLDOMText::SubstringData(long offset, long count) { std::string r; Check(C(Ptr(P()))->substringData(offset, count, &r)); return Out(r); }
// Extends the existing node, so the parent's child count stays as it was. Appending a newly
// created text node to the parent would show the same text but leave two adjacent nodes.
void CXMLDOMText::AppendData(const char* data) { Check(C(Ptr(P()))->appendData(In(data))); }
void CXMLDOMText::InsertData(long offset, const char* data) { Check(C(Ptr(P()))->insertData(offset, In(data))); }
void CXMLDOMText::DeleteData(long offset, long count) { Check(C(Ptr(P()))->deleteData(offset, count)); }
void CXMLDOMText::ReplaceData(long offset, long count, const char* data) { Check(C(Ptr(P()))->replaceData(offset, count, In(data))); }

std::string CXMLDOMComment::GetData() { std::string r; Check(C(Ptr(P()))->get_data(&r)); return Out(r); }
// Takes the comment's inner text without the "<!--" and "-->" marks, which are added when the node
// is serialised. XML does not allow "--" inside a comment, so the argument must be free of it.
void CXMLDOMComment::SetData(const char* data) { Check(C(Ptr(P()))->put_data(In(data))); }
long CXMLDOMComment::GetLength() { long r = 0; Check(C(Ptr(P()))->get_length(&r)); return r; }
// Works on the comment's inner text, so offset zero is the first character after the opening mark.
// For the comment <!--v=12-->, offset 2 and count 2 give "12".
std::string CXMLDOMComment::SubstringData(long offset, long count) { std::string r; Check(C(Ptr(P()))->substringData(offset, count, &r)); return Out(r); }
void CXMLDOMComment::AppendData(const char* data) { Check(C(Ptr(P()))->appendData(In(data))); }
void CXMLDOMComment::InsertData(long offset, const char* data) { Check(C(Ptr(P()))->insertData(offset, In(data))); }
void CXMLDOMComment::DeleteData(long offset, long count) { Check(C(Ptr(P()))->deleteData(offset, count)); }
void CXMLDOMComment::ReplaceData(long offset, long count, const char* data) { Check(C(Ptr(P()))->replaceData(offset, count, In(data))); }

std::string CXMLDOMCDATASection::GetData() { std::string r; Check(C(Ptr(P()))->get_data(&r)); return Out(r); }
// The argument is stored as literal characters and needs no escaping, but must not contain "]]>",
// which ends a CDATA section in XML. Content with that sequence has to be divided between two
// sections or put in a text node.
void CXMLDOMCDATASection::SetData(const char* data) { Check(C(Ptr(P()))->put_data(In(data))); }
long CXMLDOMCDATASection::GetLength() { long r = 0; Check(C(Ptr(P()))->get_length(&r)); return r; }
std::string CXMLDOMCDATASection::SubstringData(long offset, long count) { std::string r; Check(C(Ptr(P()))->substringData(offset, count, &r)); return Out(r); }
void CXMLDOMCDATASection::AppendData(const char* data) { Check(C(Ptr(P()))->appendData(In(data))); }
void CXMLDOMCDATASection::InsertData(long offset, const char* data) { Check(C(Ptr(P()))->insertData(offset, In(data))); }
void CXMLDOMCDATASection::DeleteData(long offset, long count) { Check(C(Ptr(P()))->deleteData(offset, count)); }
// An edit can bring the characters before and after the range together, so check the finished text
// for the section's end mark and not just the inserted piece.
void CXMLDOMCDATASection::ReplaceData(long offset, long count, const char* data) { Check(C(Ptr(P()))->replaceData(offset, count, In(data))); }

// Cuts the node in two at the offset. From "hello world" with offset 6, this node keeps "hello "
// and the returned node holds "world" and becomes the next sibling. It serves to wrap part of a
// text in an element: split, then move the piece. Called directly on the text interface, as
// IXMLDOMCharacterData has no such operation.
CXMLDOMText CXMLDOMText::SplitText(long offset) { IXMLDOMText* r = nullptr; Check(Ptr(P())->splitText(offset, &r)); return CXMLDOMText(r, 0); }
// Uses the operation inherited from the text interface, and so the second half is delivered as an
// IXMLDOMText and wrapped as CXMLDOMText, not as a CDATA wrapper. Ask the node for its type if the
// caller needs to know which kind it has.
CXMLDOMText CXMLDOMCDATASection::SplitText(long offset) { IXMLDOMText* r = nullptr; Check(Ptr(P())->splitText(offset, &r)); return CXMLDOMText(r, 0); }
std::string CXMLDOMElement::GetTagName() { std::string r; Check(Ptr(P())->get_tagName(&r)); return Out(r); }
// A missing attribute is not a failure: the call succeeds with a null variant, which differs from
// an attribute that is present but empty. Test the variant's type before converting it to text,
// since that conversion would raise an exception of another class.
_variant_t CXMLDOMElement::GetAttribute(const char* name) { _variant_t r; Check(Ptr(P())->getAttribute(In(name), &r)); return r; }
// Creates the attribute if it is absent and overwrites it if it is present, so no previous check
// is needed. The variant allows numbers to be passed, which are stored as text. The name must be
// valid XML, or the call fails.
void CXMLDOMElement::SetAttribute(const char* name, _variant_t value) { Check(Ptr(P())->setAttribute(In(name), std::move(value))); }
void CXMLDOMElement::RemoveAttribute(const char* name) { Check(Ptr(P())->removeAttribute(In(name))); }
// Returns the attribute as a node instead of its value, with a wrapper around null when there is
// none. Use it to keep hold of the attribute for several changes, or to move it by way of
// RemoveAttributeNode.
CXMLDOMAttribute CXMLDOMElement::GetAttributeNode(const char* name) { IXMLDOMAttribute* r = nullptr; Check(Ptr(P())->getAttributeNode(In(name), &r)); return CXMLDOMAttribute(r, 0); }
// The result is the attribute that was displaced, not the one just set. When no attribute of that
// name existed before, the wrapper holds null, which is the normal case on first use. An attribute
// that still belongs to another element is refused, so detach or clone it first.
CXMLDOMAttribute CXMLDOMElement::SetAttributeNode(IXMLDOMAttribute* attr) { IXMLDOMAttribute* r = nullptr; Check(Ptr(P())->setAttributeNode(attr, &r)); return CXMLDOMAttribute(r, 0); }
// Detaches exactly this attribute node and returns it, so it can be given to another element.
// Unlike removal by name, it requires a node that belongs to this element and fails otherwise.
CXMLDOMAttribute CXMLDOMElement::RemoveAttributeNode(IXMLDOMAttribute* attr) { IXMLDOMAttribute* r = nullptr; Check(Ptr(P())->removeAttributeNode(attr, &r)); return CXMLDOMAttribute(r, 0); }
// Searches all levels below the element, not just its direct children, and gives the matches in
// document order. The name "*" matches every element. For direct children only, use SelectNodes
// with the bare name.
CXMLDOMNodeList CXMLDOMElement::GetElementsByTagName(const char* tagName) { IXMLDOMNodeList* r = nullptr; Check(Ptr(P())->getElementsByTagName(In(tagName), &r)); return CXMLDOMNodeList(r, 0); }
// Joins adjacent text nodes in the subtree into one, reversing the effect of SplitText. Wrappers
// held on the merged-away nodes no longer refer to something in the tree, so fetch them again
// afterwards.
void CXMLDOMElement::Normalize() { Check(Ptr(P())->normalize()); }
std::string CXMLDOMAttribute::GetName() { std::string r; Check(Ptr(P())->get_name(&r)); return Out(r); }
_variant_t CXMLDOMAttribute::GetValue() { _variant_t r; Check(Ptr(P())->get_value(&r)); return r; }
// Takes a variant like the generic node setter but calls the attribute's own interface, so no
// conversion through N is involved. Numbers and strings are both accepted and end up as the
// attribute's text.
void CXMLDOMAttribute::SetValue(_variant_t value) { Check(Ptr(P())->put_value(std::move(value))); }
std::string CXMLDOMProcessingInstruction::GetTarget() { std::string r; Check(Ptr(P())->get_target(&r)); return Out(r); }
std::string CXMLDOMProcessingInstruction::GetData() { std::string r; Check(Ptr(P())->get_data(&r)); return Out(r); }
// Changes what follows the target; the target itself has only a getter. To get a different target,
// create a new processing instruction and replace this one. The text must not contain "?>", which
// would end the instruction.
void CXMLDOMProcessingInstruction::SetData(const char* data) { Check(Ptr(P())->put_data(In(data))); }
std::string CXMLDOMDocumentType::GetName() { std::string r; Check(Ptr(P())->get_name(&r)); return Out(r); }
// Holds the entities declared in the DTD, keyed by name. The map is for reading: declarations
// cannot be added or removed through it. GetNotations works alike for notation declarations.
CXMLDOMNamedNodeMap CXMLDOMDocumentType::GetEntities() { IXMLDOMNamedNodeMap* r = nullptr; Check(Ptr(P())->get_entities(&r)); return CXMLDOMNamedNodeMap(r, 0); }
CXMLDOMNamedNodeMap CXMLDOMDocumentType::GetNotations() { IXMLDOMNamedNodeMap* r = nullptr; Check(Ptr(P())->get_notations(&r)); return CXMLDOMNamedNodeMap(r, 0); }
// The identifier comes as a variant because it may not have been declared, in which case the
// variant carries no string. An entity can have a system identifier without a public one, so test
// each separately.
_variant_t CXMLDOMEntity::GetPublicId() { _variant_t r; Check(Ptr(P())->get_publicId(&r)); return r; }
_variant_t CXMLDOMEntity::GetSystemId() { _variant_t r; Check(Ptr(P())->get_systemId(&r)); return r; }
// Is filled for unparsed entities, which name the notation of their format, and empty for parsed
// ones. A non-empty result can be looked up in the document type's notation map.
std::string CXMLDOMEntity::GetNotationName() { std::string r; Check(Ptr(P())->get_notationName(&r)); return Out(r); }
_variant_t CXMLDOMNotation::GetPublicId() { _variant_t r; Check(Ptr(P())->get_publicId(&r)); return r; }
_variant_t CXMLDOMNotation::GetSystemId() { _variant_t r; Check(Ptr(P())->get_systemId(&r)); return r; }
// Zero means that the last load or validation found no problem, and this is the value to test
// first: the error object exists even after a success, so its mere presence says nothing.
long CXMLDOMParseError::GetErrorCode() { long r = 0; Check(Ptr(P())->get_errorCode(&r)); return r; }
std::string CXMLDOMParseError::GetUrl() { std::string r; Check(Ptr(P())->get_url(&r)); return Out(r); }
// Gives the explanation as readable text for logs and messages. Its wording depends on the
// installed library and language, so decisions in code should rest on the error code.
std::string CXMLDOMParseError::GetReason() { std::string r; Check(Ptr(P())->get_reason(&r)); return Out(r); }
std::string CXMLDOMParseError::GetSrcText() { std::string r; Check(Ptr(P())->get_srcText(&r)); return Out(r); }
// Together with the position in the line this locates the error in the source text, and GetSrcText
// supplies the line itself to show beside it. The values describe the most recent parse only, so
// read them before the document is loaded again.
long CXMLDOMParseError::GetLine() { long r = 0; Check(Ptr(P())->get_line(&r)); return r; }
long CXMLDOMParseError::GetLinepos() { long r = 0; Check(Ptr(P())->get_linepos(&r)); return r; }
long CXMLDOMParseError::GetFilepos() { long r = 0; Check(Ptr(P())->get_filepos(&r)); return r; }
// Both strings have the same type, so a swapped pair compiles and simply gets the answer zero. A
// call such as "XML" with "1.0" asks whether that feature is supported in that version.
int CXMLDOMImplementation::HasFeature(const char* feature, const char* version) { VARIANT_BOOL r = 0; Check(Ptr(P())->hasFeature(In(feature), In(version), &r)); return r; }
// A document without a DOCTYPE declaration has no such node, so test the wrapper for null before
// asking for entities or notations.
CXMLDOMDocumentType CXMLDOMDocument::GetDoctype() { IXMLDOMDocumentType* r = nullptr; Check(Ptr(P())->get_doctype(&r)); return CXMLDOMDocumentType(r, 0); }
CXMLDOMImplementation CXMLDOMDocument::GetImplementation() { IXMLDOMImplementation* r = nullptr; Check(Ptr(P())->get_implementation(&r)); return CXMLDOMImplementation(r, 0); }
// Null until a document has been loaded or a root has been added. After a failed load this is
// therefore often the first place where a missing check on the result of Load or LoadXML shows up.
CXMLDOMElement CXMLDOMDocument::GetDocumentElement() { IXMLDOMElement* r = nullptr; Check(Ptr(P())->get_documentElement(&r)); return CXMLDOMElement(r, 0); }
// The putref form passes the element by reference: the given node itself becomes the root and is
// not copied. An existing root is replaced, which takes its whole subtree out of the document.
void CXMLDOMDocument::SetRefDocumentElement(IXMLDOMElement* element) { Check(Ptr(P())->putref_documentElement(element)); }
// Creates the element for this document but does not place it in the tree; until AppendChild or
// InsertBefore is called it has no parent and does not appear in GetXml. The other Create methods
// follow the same two steps. An invalid tag name fails.
CXMLDOMElement CXMLDOMDocument::CreateElement(const char* tagName) { IXMLDOMElement* r = nullptr; Check(Ptr(P())->createElement(In(tagName), &r)); return CXMLDOMElement(r, 0); }
CXMLDOMDocumentFragment CXMLDOMDocument::CreateDocumentFragment() { IXMLDOMDocumentFragment* r = nullptr; Check(Ptr(P())->createDocumentFragment(&r)); return CXMLDOMDocumentFragment(r, 0); }
// The data is taken literally, so markup characters need no escaping beforehand; they are escaped
// when the tree is serialised. Text escaped by the caller would appear escaped twice.
CXMLDOMText CXMLDOMDocument::CreateTextNode(const char* data) { IXMLDOMText* r = nullptr; Check(Ptr(P())->createTextNode(In(data), &r)); return CXMLDOMText(r, 0); }
CXMLDOMComment CXMLDOMDocument::CreateComment(const char* data) { IXMLDOMComment* r = nullptr; Check(Ptr(P())->createComment(In(data), &r)); return CXMLDOMComment(r, 0); }
CXMLDOMCDATASection CXMLDOMDocument::CreateCDATASection(const char* data) { IXMLDOMCDATASection* r = nullptr; Check(Ptr(P())->createCDATASection(In(data), &r)); return CXMLDOMCDATASection(r, 0); }
// Target and data are both converted to temporaries that last until the call and its check are
// over. The order of these two conversions is not fixed by the language, so neither may depend on
// the other.
CXMLDOMProcessingInstruction CXMLDOMDocument::CreateProcessingInstruction(const char* target, const char* data) { IXMLDOMProcessingInstruction* r = nullptr; Check(Ptr(P())->createProcessingInstruction(In(target), In(data), &r)); return CXMLDOMProcessingInstruction(r, 0); }
// The new attribute is empty and unattached: give it a value and then pass it to SetAttributeNode
// of an element. Where no attribute node is needed, SetAttribute does all of this in one call.
CXMLDOMAttribute CXMLDOMDocument::CreateAttribute(const char* name) { IXMLDOMAttribute* r = nullptr; Check(Ptr(P())->createAttribute(In(name), &r)); return CXMLDOMAttribute(r, 0); }
CXMLDOMEntityReference CXMLDOMDocument::CreateEntityReference(const char* name) { IXMLDOMEntityReference* r = nullptr; Check(Ptr(P())->createEntityReference(In(name), &r)); return CXMLDOMEntityReference(r, 0); }
CXMLDOMNodeList CXMLDOMDocument::GetElementsByTagName(const char* tagName) { IXMLDOMNodeList* r = nullptr; Check(Ptr(P())->getElementsByTagName(In(tagName), &r)); return CXMLDOMNodeList(r, 0); }
// The only creation method here that takes a namespace URI, so use it for elements and attributes
// that belong to a namespace; adding an xmlns attribute later does not change a node's namespace.
// The type may be given as a number or as a name such as "element". An empty URI means no
// namespace.
CXMLDOMNode CXMLDOMDocument::CreateNode(_variant_t type, const char* name, const char* namespaceURI) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->createNode(std::move(type), In(name), In(namespaceURI), &r)); return CXMLDOMNode(r, 0); }
// Finds nodes by an attribute that the DTD or schema declares as an ID; an attribute merely called
// "id" does not qualify. Without a match the wrapper holds null.
CXMLDOMNode CXMLDOMDocument::NodeFromID(const char* id) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->nodeFromID(In(id), &r)); return CXMLDOMNode(r, 0); }
// A parse error is reported through the return value, not by an exception: the result is 0 and
// GetParseError holds the cause. Callers must check both. In asynchronous mode the call can return
// before parsing is finished, so call SetAsync with zero beforehand when the tree is used straight
// away. The source can be a path, a URL or an object such as a stream.
int CXMLDOMDocument::Load(_variant_t source) { VARIANT_BOOL r = 0; Check(Ptr(P())->load(std::move(source), &r)); return r; }
// Moves upwards while an asynchronous load proceeds and reaches 4 when it is complete. Complete
// does not mean successful, so look at the parse error before using the tree.
long CXMLDOMDocument::GetReadyState() { long r = 0; Check(Ptr(P())->get_readyState(&r)); return r; }
// Reflects the latest load of this document and exists after a good load too, with an error code
// of zero. In asynchronous mode, wait for completion before reading it.
CXMLDOMParseError CXMLDOMDocument::GetParseError() { IXMLDOMParseError* r = nullptr; Check(Ptr(P())->get_parseError(&r)); return CXMLDOMParseError(r, 0); }
std::string CXMLDOMDocument::GetUrl() { std::string r; Check(Ptr(P())->get_url(&r)); return Out(r); }
int CXMLDOMDocument::GetAsync() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_async(&r)); return r; }
// Takes effect for loads started later, so it belongs before Load. The value that GetAsync
// returned can be passed back unchanged: -1 survives the narrowing cast and is VARIANT_TRUE again.
void CXMLDOMDocument::SetAsync(int async) { Check(Ptr(P())->put_async(static_cast<VARIANT_BOOL>(async))); }
// Stops an asynchronous load that is still running and discards the part built so far. The parse
// error then shows that the load was aborted.
void CXMLDOMDocument::Abort() { Check(Ptr(P())->abort()); }
// The argument is the XML itself and not a file name or address; a path passed here is parsed as
// markup and gives 0. As with Load, malformed text is a zero result rather than an exception, and
// any previous content of the document is replaced.
int CXMLDOMDocument::LoadXML(const char* text) { VARIANT_BOOL r = 0; Check(Ptr(P())->loadXML(In(text), &r)); return r; }
// The destination decides what happens: a string names a file to write, which replaces an existing
// one, while an object such as a stream or another document receives the output. A destination
// that cannot be written fails and throws.
void CXMLDOMDocument::Save(_variant_t destination) { Check(Ptr(P())->save(std::move(destination))); }
int CXMLDOMDocument::GetValidateOnParse() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_validateOnParse(&r)); return r; }
// Has to be set before loading, since it governs the parser and does not check a tree that already
// exists. When it is on, a well-formed document that breaks its DTD or schema makes Load return
// zero.
void CXMLDOMDocument::SetValidateOnParse(int v) { Check(Ptr(P())->put_validateOnParse(static_cast<VARIANT_BOOL>(v))); }
int CXMLDOMDocument::GetResolveExternals() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_resolveExternals(&r)); return r; }
// Decides whether external DTDs, entities and schemas are fetched while parsing. Set it before
// Load: with it off no outside resource is read, but entities declared there stay unresolved.
void CXMLDOMDocument::SetResolveExternals(int v) { Check(Ptr(P())->put_resolveExternals(static_cast<VARIANT_BOOL>(v))); }
int CXMLDOMDocument::GetPreserveWhiteSpace() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_preserveWhiteSpace(&r)); return r; }
// White space between elements is dropped during parsing unless this is on, so it must be set
// before Load. When it is on, child lists contain text nodes made only of white space, which
// index-based code then has to expect.
void CXMLDOMDocument::SetPreserveWhiteSpace(int v) { Check(Ptr(P())->put_preserveWhiteSpace(static_cast<VARIANT_BOOL>(v))); }
// The variant carries an object that is called back whenever the ready state changes. Install it
// before starting an asynchronous load, or early changes pass unnoticed, and clear it before
// whatever the handler uses goes away.
void CXMLDOMDocument::SetOnreadystatechange(_variant_t handler) { Check(Ptr(P())->put_onreadystatechange(std::move(handler))); }
void CXMLDOMDocument::SetOndataavailable(_variant_t handler) { Check(Ptr(P())->put_ondataavailable(std::move(handler))); }
void CXMLDOMDocument::SetOntransformnode(_variant_t handler) { Check(Ptr(P())->put_ontransformnode(std::move(handler))); }
// From here the document operations are repeated for the extended wrapper, each calling the
// interface itself and not the CXMLDOMDocument version. Keep both sets in step when changing one.
CXMLDOMDocumentType CXMLDOMDocument2::GetDoctype() { IXMLDOMDocumentType* r = nullptr; Check(Ptr(P())->get_doctype(&r)); return CXMLDOMDocumentType(r, 0); }
CXMLDOMImplementation CXMLDOMDocument2::GetImplementation() { IXMLDOMImplementation* r = nullptr; Check(Ptr(P())->get_implementation(&r)); return CXMLDOMImplementation(r, 0); }
CXMLDOMElement CXMLDOMDocument2::GetDocumentElement() { IXMLDOMElement* r = nullptr; Check(Ptr(P())->get_documentElement(&r)); return CXMLDOMElement(r, 0); }
void CXMLDOMDocument2::SetRefDocumentElement(IXMLDOMElement* element) { Check(Ptr(P())->putref_documentElement(element)); }
// The new element belongs to this document. Its tag name may contain a prefix, but no namespace is
// bound to it this way; CreateNode is the method for that.
CXMLDOMElement CXMLDOMDocument2::CreateElement(const char* tagName) { IXMLDOMElement* r = nullptr; Check(Ptr(P())->createElement(In(tagName), &r)); return CXMLDOMElement(r, 0); }
CXMLDOMDocumentFragment CXMLDOMDocument2::CreateDocumentFragment() { IXMLDOMDocumentFragment* r = nullptr; Check(Ptr(P())->createDocumentFragment(&r)); return CXMLDOMDocumentFragment(r, 0); }
CXMLDOMText CXMLDOMDocument2::CreateTextNode(const char* data) { IXMLDOMText* r = nullptr; Check(Ptr(P())->createTextNode(In(data), &r)); return CXMLDOMText(r, 0); }
CXMLDOMComment CXMLDOMDocument2::CreateComment(const char* data) { IXMLDOMComment* r = nullptr; Check(Ptr(P())->createComment(In(data), &r)); return CXMLDOMComment(r, 0); }
CXMLDOMCDATASection CXMLDOMDocument2::CreateCDATASection(const char* data) { IXMLDOMCDATASection* r = nullptr; Check(Ptr(P())->createCDATASection(In(data), &r)); return CXMLDOMCDATASection(r, 0); }
CXMLDOMProcessingInstruction CXMLDOMDocument2::CreateProcessingInstruction(const char* target, const char* data) { IXMLDOMProcessingInstruction* r = nullptr; Check(Ptr(P())->createProcessingInstruction(In(target), In(data), &r)); return CXMLDOMProcessingInstruction(r, 0); }
CXMLDOMAttribute CXMLDOMDocument2::CreateAttribute(const char* name) { IXMLDOMAttribute* r = nullptr; Check(Ptr(P())->createAttribute(In(name), &r)); return CXMLDOMAttribute(r, 0); }
CXMLDOMEntityReference CXMLDOMDocument2::CreateEntityReference(const char* name) { IXMLDOMEntityReference* r = nullptr; Check(Ptr(P())->createEntityReference(In(name), &r)); return CXMLDOMEntityReference(r, 0); }
CXMLDOMNodeList CXMLDOMDocument2::GetElementsByTagName(const char* tagName) { IXMLDOMNodeList* r = nullptr; Check(Ptr(P())->getElementsByTagName(In(tagName), &r)); return CXMLDOMNodeList(r, 0); }
// Name and URI stand side by side with the same type, so an exchanged pair compiles and is noticed
// only when the call runs. The moved type variant is not used again after the call.
CXMLDOMNode CXMLDOMDocument2::CreateNode(_variant_t type, const char* name, const char* namespaceURI) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->createNode(std::move(type), In(name), In(namespaceURI), &r)); return CXMLDOMNode(r, 0); }
CXMLDOMNode CXMLDOMDocument2::NodeFromID(const char* id) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->nodeFromID(In(id), &r)); return CXMLDOMNode(r, 0); }
// Options for parsing, external resources, white space and properties set on this wrapper apply to
// the load that follows, so configure first, load second and then test for a zero result before
// touching the tree.
int CXMLDOMDocument2::Load(_variant_t source) { VARIANT_BOOL r = 0; Check(Ptr(P())->load(std::move(source), &r)); return r; }
long CXMLDOMDocument2::GetReadyState() { long r = 0; Check(Ptr(P())->get_readyState(&r)); return r; }
CXMLDOMParseError CXMLDOMDocument2::GetParseError() { IXMLDOMParseError* r = nullptr; Check(Ptr(P())->get_parseError(&r)); return CXMLDOMParseError(r, 0); }
std::string CXMLDOMDocument2::GetUrl() { std::string r; Check(Ptr(P())->get_url(&r)); return Out(r); }
int CXMLDOMDocument2::GetAsync() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_async(&r)); return r; }
void CXMLDOMDocument2::SetAsync(int async) { Check(Ptr(P())->put_async(static_cast<VARIANT_BOOL>(async))); }
void CXMLDOMDocument2::Abort() { Check(Ptr(P())->abort()); }
// Parsing text directly gives the document no address of its own, so relative references inside it
// have no file location to start from. Use Load with a path where such references matter.
int CXMLDOMDocument2::LoadXML(const char* text) { VARIANT_BOOL r = 0; Check(Ptr(P())->loadXML(In(text), &r)); return r; }
void CXMLDOMDocument2::Save(_variant_t destination) { Check(Ptr(P())->save(std::move(destination))); }
int CXMLDOMDocument2::GetValidateOnParse() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_validateOnParse(&r)); return r; }
// Checks during parsing and stops at the first violation. To load first and judge afterwards,
// switch this off and call Validate on the finished document.
void CXMLDOMDocument2::SetValidateOnParse(int v) { Check(Ptr(P())->put_validateOnParse(static_cast<VARIANT_BOOL>(v))); }
int CXMLDOMDocument2::GetResolveExternals() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_resolveExternals(&r)); return r; }
void CXMLDOMDocument2::SetResolveExternals(int v) { Check(Ptr(P())->put_resolveExternals(static_cast<VARIANT_BOOL>(v))); }
int CXMLDOMDocument2::GetPreserveWhiteSpace() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_preserveWhiteSpace(&r)); return r; }
void CXMLDOMDocument2::SetPreserveWhiteSpace(int v) { Check(Ptr(P())->put_preserveWhiteSpace(static_cast<VARIANT_BOOL>(v))); }
void CXMLDOMDocument2::SetOnreadystatechange(_variant_t handler) { Check(Ptr(P())->put_onreadystatechange(std::move(handler))); }
void CXMLDOMDocument2::SetOndataavailable(_variant_t handler) { Check(Ptr(P())->put_ondataavailable(std::move(handler))); }
void CXMLDOMDocument2::SetOntransformnode(_variant_t handler) { Check(Ptr(P())->put_ontransformnode(std::move(handler))); }
// Returns a collection of the namespaces used in the document together with their schemas, as a
// typed wrapper. It describes this document, whereas GetSchemas concerns the collection assigned
// for validation.
CXMLDOMSchemaCollection CXMLDOMDocument2::GetNamespaces() { IXMLDOMSchemaCollection* r = nullptr; Check(Ptr(P())->get_namespaces(&r)); return CXMLDOMSchemaCollection(r, 0); }
// Returned as a raw variant, because with no schema collection assigned there is no object to wrap
// and the variant is null. Check its type before taking an interface pointer from it.
_variant_t CXMLDOMDocument2::GetSchemas() { _variant_t r; Check(Ptr(P())->get_schemas(&r)); return r; }
// Stores a reference to the caller's schema collection, so the same collection can serve several
// documents. Assign it before Load or Validate, as neither looks back at an assignment made later.
void CXMLDOMDocument2::SetRefSchemas(_variant_t schemas) { Check(Ptr(P())->putref_schemas(std::move(schemas))); }
// An invalid document is an ordinary outcome and arrives in the returned error object: an error
// code of zero means valid, and other values come with a reason. An exception means that
// validation could not be carried out, for example because the document is not fully loaded. The
// tree itself is left unchanged.
CXMLDOMParseError CXMLDOMDocument2::Validate() { IXMLDOMParseError* r = nullptr; Check(Ptr(P())->validate(&r)); return CXMLDOMParseError(r, 0); }
// Properties are picked by name, so a misspelt name is found only at run time, when the call fails
// and throws. The value's variant type has to fit the property: SelectionNamespaces takes a string
// with xmlns declarations separated by spaces.
void CXMLDOMDocument2::SetProperty(const char* name, _variant_t value) { Check(Ptr(P())->setProperty(In(name), std::move(value))); }
_variant_t CXMLDOMDocument2::GetProperty(const char* name) { _variant_t r; Check(Ptr(P())->getProperty(In(name), &r)); return r; }
// Indexes start at zero. In a list of three nodes 0 to 2 are valid, and asking for 3 gives a
// wrapper around null instead of an exception, so a loop that runs too far shows up as a null
// node.
CXMLDOMNode CXMLDOMNodeList::GetItem(long index) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->get_item(index, &r)); return CXMLDOMNode(r, 0); }
long CXMLDOMNodeList::GetLength() { long r = 0; Check(Ptr(P())->get_length(&r)); return r; }
// Advances an internal position and returns the node found there, with null after the last one.
// The position belongs to the list object, so two loops sharing the list disturb each other.
// Reading by index does not depend on it.
CXMLDOMNode CXMLDOMNodeList::NextNode() { IXMLDOMNode* r = nullptr; Check(Ptr(P())->nextNode(&r)); return CXMLDOMNode(r, 0); }
// Puts the position back in front of the first node, so the next call to NextNode starts again
// from the beginning. Needed before a second pass over the same list.
void CXMLDOMNodeList::Reset() { Check(Ptr(P())->reset()); }
// Hands out the enumerator as a bare interface pointer, not in a wrapper. By the COM rule for
// output pointers, the caller then owns one reference and must release it. Query it for
// IEnumVARIANT to go through the nodes. The pointer can be null if the call stored nothing.
IUnknown* CXMLDOMNodeList::Get_newEnum() { IUnknown* r = nullptr; Check(Ptr(P())->get__newEnum(&r)); return r; }
// Repeats the list operations for a selection, which is a list that also remembers its query.
// Reading the item goes by index, separate from the position used by NextNode and PeekNode.
CXMLDOMNode CXMLDOMSelection::GetItem(long index) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->get_item(index, &r)); return CXMLDOMNode(r, 0); }
// Has to evaluate the whole query to count the matches, so on large documents a loop with NextNode
// that stops at null can do less work than one that first asks for the length.
long CXMLDOMSelection::GetLength() { long r = 0; Check(Ptr(P())->get_length(&r)); return r; }
CXMLDOMNode CXMLDOMSelection::NextNode() { IXMLDOMNode* r = nullptr; Check(Ptr(P())->nextNode(&r)); return CXMLDOMNode(r, 0); }
void CXMLDOMSelection::Reset() { Check(Ptr(P())->reset()); }
// As with the plain list, the result is an unwrapped pointer whose reference passes to the caller,
// who has to release it.
IUnknown* CXMLDOMSelection::Get_newEnum() { IUnknown* r = nullptr; Check(Ptr(P())->get__newEnum(&r)); return r; }
std::string CXMLDOMSelection::GetExpr() { std::string r; Check(Ptr(P())->get_expr(&r)); return Out(r); }
// Changes the query on the existing selection, so the matches seen before no longer apply. Begin
// the iteration again afterwards, and fetch the length anew if it was stored.
void CXMLDOMSelection::SetExpr(const char* expr) { Check(Ptr(P())->put_expr(In(expr))); }
CXMLDOMNode CXMLDOMSelection::GetContext() { IXMLDOMNode* r = nullptr; Check(Ptr(P())->get_context(&r)); return CXMLDOMNode(r, 0); }
// Sets the node from which the query is evaluated, by reference and without copying. A relative
// query gives different matches after this call, so context and expression should both be set
// before iterating.
void CXMLDOMSelection::SetRefContext(IXMLDOMNode* node) { Check(Ptr(P())->putref_context(node)); }
// Returns what NextNode would return but leaves the position alone, so calling it twice gives the
// same node. It lets a loop look ahead before deciding whether to consume or remove the node.
CXMLDOMNode CXMLDOMSelection::PeekNode() { IXMLDOMNode* r = nullptr; Check(Ptr(P())->peekNode(&r)); return CXMLDOMNode(r, 0); }
// Asks whether the given node would be found by this selection's query. The answer is a node and
// not a flag: a null wrapper means no match, otherwise it is the context node from which the match
// is reached.
CXMLDOMNode CXMLDOMSelection::Matches(IXMLDOMNode* node) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->matches(node, &r)); return CXMLDOMNode(r, 0); }
// Takes the next node out of its document, not merely out of the selection, and moves on. Combined
// with PeekNode it gives selective deletion: look at the node, then either remove it or step over
// it with NextNode.
CXMLDOMNode CXMLDOMSelection::RemoveNext() { IXMLDOMNode* r = nullptr; Check(Ptr(P())->removeNext(&r)); return CXMLDOMNode(r, 0); }
// Detaches all matching nodes from the document in one call, which avoids the shifting positions
// of a removal loop. Since it returns nothing, keep references beforehand if the nodes are still
// wanted.
void CXMLDOMSelection::RemoveAll() { Check(Ptr(P())->removeAll()); }
// Makes an independent selection with the same query, context and position, so that an inner loop
// can run ahead without moving this one. The nodes themselves are shared and not duplicated.
CXMLDOMSelection CXMLDOMSelection::Clone() { IXMLDOMSelection* r = nullptr; Check(Ptr(P())->clone(&r)); return CXMLDOMSelection(r, 0); }
_variant_t CXMLDOMSelection::GetProperty(const char* name) { _variant_t r; Check(Ptr(P())->getProperty(In(name), &r)); return r; }
void CXMLDOMSelection::SetProperty(const char* name, _variant_t value) { Check(Ptr(P())->setProperty(In(name), std::move(value))); }
// Looks an entry up by its full name, including any prefix, and gives a wrapper around null when
// it is absent. For names in a namespace, GetQualifiedItem is the steadier choice, because the
// prefix may vary.
CXMLDOMNode CXMLDOMNamedNodeMap::GetNamedItem(const char* name) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->getNamedItem(In(name), &r)); return CXMLDOMNode(r, 0); }
// Adds the node under its own name, replacing an entry that already has it. On an element's map
// this attaches the attribute to the element, so the node must be an attribute and not in use by
// another element.
CXMLDOMNode CXMLDOMNamedNodeMap::SetNamedItem(IXMLDOMNode* node) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->setNamedItem(node, &r)); return CXMLDOMNode(r, 0); }
// Removes the entry and returns it, which for an element's map also takes the attribute off the
// element. An unknown name gives null and leaves the map unchanged.
CXMLDOMNode CXMLDOMNamedNodeMap::RemoveNamedItem(const char* name) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->removeNamedItem(In(name), &r)); return CXMLDOMNode(r, 0); }
// Index access lets a caller go through all entries, but the order of attributes has no meaning in
// XML. Do not store an index as a way to find a certain attribute again; use its name.
CXMLDOMNode CXMLDOMNamedNodeMap::GetItem(long index) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->get_item(index, &r)); return CXMLDOMNode(r, 0); }
long CXMLDOMNamedNodeMap::GetLength() { long r = 0; Check(Ptr(P())->get_length(&r)); return r; }
// Both arguments are strings, so their order needs care: first the name without prefix, then the
// namespace URI. For an attribute x:lang, pass "lang" and the URI bound to x, not "x:lang".
CXMLDOMNode CXMLDOMNamedNodeMap::GetQualifiedItem(const char* baseName, const char* namespaceURI) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->getQualifiedItem(In(baseName), In(namespaceURI), &r)); return CXMLDOMNode(r, 0); }
// Matches by the same pair as GetQualifiedItem and returns the removed node, so that it can be
// attached elsewhere. With no such entry the result is a null wrapper and nothing is removed.
CXMLDOMNode CXMLDOMNamedNodeMap::RemoveQualifiedItem(const char* baseName, const char* namespaceURI) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->removeQualifiedItem(In(baseName), In(namespaceURI), &r)); return CXMLDOMNode(r, 0); }
// The map keeps a position of its own, as a node list does. Removing entries during the walk can
// upset it, so gather the names first and remove them in a second step, or call Reset after each
// removal.
CXMLDOMNode CXMLDOMNamedNodeMap::NextNode() { IXMLDOMNode* r = nullptr; Check(Ptr(P())->nextNode(&r)); return CXMLDOMNode(r, 0); }
void CXMLDOMNamedNodeMap::Reset() { Check(Ptr(P())->reset()); }
// Gives the caller a raw enumerator pointer with a reference to release, under the same terms as
// for node lists. Attaching it at once to a smart pointer, without adding a further reference,
// keeps the release from being forgotten on an early exit.
IUnknown* CXMLDOMNamedNodeMap::Get_newEnum() { IUnknown* r = nullptr; Check(Ptr(P())->get__newEnum(&r)); return r; }

