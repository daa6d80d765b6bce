// Wrapper classes of the DOM: documents, parse errors, nodes of every kind
// and node collections. Each operation calls the component member of the
// same name (GetX calls get_x, SetX put_x, SetRefX putref_x) and throws
// CComException when it fails; S_FALSE answers come back as empty wrappers.
// BOOL results are -1 for true.
#pragma once
#include <string>

#include "xmlwrap/CInterfaceCallingWrapper.h"

// Gives C++ callers typed access to the DOM component, one wrapper class per interface. Navigation
// and factory calls return further wrappers by value, while nodes passed in are raw interface
// pointers. A typical path goes from a document's Load or LoadXML through GetDocumentElement or
// SelectNodes to single nodes, with GetParseError explaining a load that gave 0. The wrapper
// classes share no C++ base for nodes; macros repeat the common operations in every node class.
// The classes refer to one another in circles, so they are declared up front.
class CXMLDOMNode;
class CXMLDOMNodeList;
class CXMLDOMNamedNodeMap;
class CXMLDOMDocument;
class CXMLDOMDocumentType;
class CXMLDOMImplementation;
class CXMLDOMElement;
class CXMLDOMAttribute;
class CXMLDOMText;
class CXMLDOMComment;
class CXMLDOMCDATASection;
class CXMLDOMProcessingInstruction;
class CXMLDOMDocumentFragment;
class CXMLDOMEntityReference;
class CXMLDOMParseError;
// Needed as the return type of CXMLDOMDocument2::GetNamespaces. An incomplete type is enough for
// that declaration, but code that calls or defines the method needs the full class.
class CXMLDOMSchemaCollection;
class CXMLDOMSelection;

// The operations every node kind shares.
#define XMLWRAP_NODE_OPS_DECL                                             \
  std::string GetNodeName();                                              \
  _variant_t GetNodeValue();                                              \
  void SetNodeValue(_variant_t value);                                    \
  DOMNodeType GetNodeType();                                              \
  CXMLDOMNode GetParentNode();                                            \
  CXMLDOMNodeList GetChildNodes();                                        \
  CXMLDOMNode GetFirstChild();                                            \
  CXMLDOMNode GetLastChild();                                             \
  CXMLDOMNode GetPreviousSibling();                                       \
  CXMLDOMNode GetNextSibling();                                           \
  CXMLDOMNamedNodeMap GetAttributes();                                    \
  CXMLDOMNode InsertBefore(IXMLDOMNode* newChild, _variant_t refChild);   \
  CXMLDOMNode ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild); \
  CXMLDOMNode RemoveChild(IXMLDOMNode* child);                            \
  CXMLDOMNode AppendChild(IXMLDOMNode* newChild);                         \
  int HasChildNodes();                                                    \
  CXMLDOMDocument GetOwnerDocument();                                     \
  CXMLDOMNode CloneNode(int deep);                                        \
  std::string GetNodeTypeString();                                        \
  std::string GetText();                                                  \
  void SetText(const char* text);                                         \
  int GetSpecified();                                                     \
  CXMLDOMNode GetDefinition();                                            \
  _variant_t GetNodeTypedValue();                                         \
  void SetNodeTypedValue(_variant_t value);                               \
  _variant_t GetDataType();                                               \
  void SetDataType(const char* type);                                     \
  std::string GetXml();                                                   \
  std::string TransformNode(IXMLDOMNode* stylesheet);                     \
  CXMLDOMNodeList SelectNodes(const char* query);                         \
  CXMLDOMNode SelectSingleNode(const char* query);                        \
  int GetParsed();                                                        \
  std::string GetNamespaceURI();                                          \
  std::string GetPrefix();                                                \
  std::string GetBaseName();                                              \
  void TransformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output);

// Operations of the classes that hold plain characters, used beside the node operations. Offsets
// count from zero as the DOM defines them: on the text "Hello", SubstringData(1, 3) gives "ell".
// Every line of the macro but the last must end in a backslash, and a // comment inside it would
// swallow the lines that follow.
#define XMLWRAP_CHARDATA_OPS_DECL                                    \
  std::string GetData();                                             \
  void SetData(const char* data);                                    \
  long GetLength();                                                  \
  std::string SubstringData(long offset, long count);                \
  void AppendData(const char* data);                                 \
  void InsertData(long offset, const char* data);                    \
  void DeleteData(long offset, long count);                          \
  void ReplaceData(long offset, long count, const char* data);

// The general wrapper that navigation returns, whatever the kind of node found. The more specific
// classes do not derive from it, so a CXMLDOMElement is not a CXMLDOMNode to the C++ compiler. The
// two tests below answer 1 for true while HasChildNodes answers -1, so compare such results with 0
// and not with each other.
class CXMLDOMNode : public CInterfaceCallingWrapper<IXMLDOMNode> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMNode, IXMLDOMNode)
  XMLWRAP_NODE_OPS_DECL
  // 1 when the query selects a node, else 0; never throws.
  int TestNode(const char* query);
  // 1 when the node has a next sibling, else 0; never throws.
  int IsNextSibling();
};

// A list can be read by index or by stepping through it. The step position lives in the
// component's list object and not in this class, so two wrappers around the same interface pointer
// move one common position.
class CXMLDOMNodeList : public CInterfaceCallingWrapper<IXMLDOMNodeList> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMNodeList, IXMLDOMNodeList)
  CXMLDOMNode GetItem(long index);
  // Indexes count from zero, so the last item of a list of length 3 is GetItem(2).
  long GetLength();
  // Gives the node at the step position and moves on; an empty wrapper marks the end. Loops that
  // use it should call Reset first when the list may have been stepped through already.
  CXMLDOMNode NextNode();
  void Reset();
  // Hands out a bare interface pointer, unlike the node getters, so no wrapper from this header
  // looks after its reference.
  IUnknown* Get_newEnum();
};

// A node list that also knows the query and the context node it came from. It repeats the list
// members because it does not derive from CXMLDOMNodeList, so a change to the list operations has
// to be made in both classes.
class CXMLDOMSelection : public CInterfaceCallingWrapper<IXMLDOMSelection> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMSelection, IXMLDOMSelection)
  CXMLDOMNode GetItem(long index);
  long GetLength();
  CXMLDOMNode NextNode();
  void Reset();
  IUnknown* Get_newEnum();
  std::string GetExpr();
  void SetExpr(const char* expr);
  CXMLDOMNode GetContext();
  // Sets an object property by reference, hence the SetRef name and the raw node pointer instead
  // of a wrapper.
  void SetRefContext(IXMLDOMNode* node);
  // Shows the node that NextNode would give next, without moving the position; use it to look
  // before calling RemoveNext.
  CXMLDOMNode PeekNode();
  CXMLDOMNode Matches(IXMLDOMNode* node);
  // Takes the next node out of the document itself, not just out of the selection, so it changes
  // the tree that other wrappers see.
  CXMLDOMNode RemoveNext();
  void RemoveAll();
  // Returns a separate selection object, so stepping through the copy leaves this one's position
  // alone.
  CXMLDOMSelection Clone();
  _variant_t GetProperty(const char* name);
  void SetProperty(const char* name, _variant_t value);
};

// Holds nodes by name, such as the attributes of an element or the entities of a document type.
// The DOM gives the items no meaningful order, so use indexes to visit all items and not to find a
// certain one.
class CXMLDOMNamedNodeMap : public CInterfaceCallingWrapper<IXMLDOMNamedNodeMap> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMNamedNodeMap, IXMLDOMNamedNodeMap)
  CXMLDOMNode GetNamedItem(const char* name);
  CXMLDOMNode SetNamedItem(IXMLDOMNode* node);
  CXMLDOMNode RemoveNamedItem(const char* name);
  CXMLDOMNode GetItem(long index);
  long GetLength();
  // Looks up by base name and namespace instead of by the name as written. For an attribute x:id
  // whose prefix x stands for urn:a, this takes "id" and "urn:a", while GetNamedItem takes "x:id".
  CXMLDOMNode GetQualifiedItem(const char* baseName, const char* namespaceURI);
  CXMLDOMNode RemoveQualifiedItem(const char* baseName, const char* namespaceURI);
  // Steps through the map as CXMLDOMNodeList::NextNode does through a list. Removing items during
  // the walk shifts what follows, so collect the names first and remove them afterwards.
  CXMLDOMNode NextNode();
  void Reset();
  IUnknown* Get_newEnum();
  // 1 when the map holds an item of that name, else 0; never throws.
  int TestNamedItem(const char* name);
};

// Adds tag and attribute access to the node operations. Attributes can be reached by value through
// GetAttribute and SetAttribute, or as nodes through the calls ending in AttributeNode.
class CXMLDOMElement : public CInterfaceCallingWrapper<IXMLDOMElement> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMElement, IXMLDOMElement)
  XMLWRAP_NODE_OPS_DECL
  std::string GetTagName();
  // Returns a variant because it can also carry "no value": a missing attribute stays distinct
  // from one holding an empty string, which a std::string could not show. Check the variant's type
  // before using it as text.
  _variant_t GetAttribute(const char* name);
  void SetAttribute(const char* name, _variant_t value);
  void RemoveAttribute(const char* name);
  CXMLDOMAttribute GetAttributeNode(const char* name);
  // An attribute node belongs to one element at a time; to reuse one that is in place elsewhere,
  // remove it there first or clone it.
  CXMLDOMAttribute SetAttributeNode(IXMLDOMAttribute* attr);
  CXMLDOMAttribute RemoveAttributeNode(IXMLDOMAttribute* attr);
  CXMLDOMNodeList GetElementsByTagName(const char* tagName);
  void Normalize();
};

class CXMLDOMAttribute : public CInterfaceCallingWrapper<IXMLDOMAttribute> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMAttribute, IXMLDOMAttribute)
  XMLWRAP_NODE_OPS_DECL
  std::string GetName();
  _variant_t GetValue();
  void SetValue(_variant_t value);
};

// Covers the interface that text, comment and CDATA nodes have in common. The wrappers for those
// three kinds repeat its operations instead of deriving from it.
class CXMLDOMCharacterData : public CInterfaceCallingWrapper<IXMLDOMCharacterData> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMCharacterData, IXMLDOMCharacterData)
  XMLWRAP_NODE_OPS_DECL
  XMLWRAP_CHARDATA_OPS_DECL
};

class CXMLDOMText : public CInterfaceCallingWrapper<IXMLDOMText> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMText, IXMLDOMText)
  XMLWRAP_NODE_OPS_DECL
  XMLWRAP_CHARDATA_OPS_DECL
  CXMLDOMText SplitText(long offset);
};

class CXMLDOMComment : public CInterfaceCallingWrapper<IXMLDOMComment> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMComment, IXMLDOMComment)
  XMLWRAP_NODE_OPS_DECL
  XMLWRAP_CHARDATA_OPS_DECL
};

// Has the same operations as CXMLDOMText. SplitText returns a CXMLDOMText here too, since the
// CDATA interface takes that member over from the text interface; ask the result for its node type
// if the kind matters.
class CXMLDOMCDATASection : public CInterfaceCallingWrapper<IXMLDOMCDATASection> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMCDATASection, IXMLDOMCDATASection)
  XMLWRAP_NODE_OPS_DECL
  XMLWRAP_CHARDATA_OPS_DECL
  CXMLDOMText SplitText(long offset);
};

class CXMLDOMProcessingInstruction : public CInterfaceCallingWrapper<IXMLDOMProcessingInstruction> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMProcessingInstruction, IXMLDOMProcessingInstruction)
  XMLWRAP_NODE_OPS_DECL
  std::string GetTarget();
  std::string GetData();
  void SetData(const char* data);
};

class CXMLDOMDocumentFragment : public CInterfaceCallingWrapper<IXMLDOMDocumentFragment> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMDocumentFragment, IXMLDOMDocumentFragment)
  XMLWRAP_NODE_OPS_DECL
};

// Entities and notations come back as named maps whose items are plain CXMLDOMNode wrappers, so
// the members special to CXMLDOMEntity or CXMLDOMNotation need a wrapper of that class.
class CXMLDOMDocumentType : public CInterfaceCallingWrapper<IXMLDOMDocumentType> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMDocumentType, IXMLDOMDocumentType)
  XMLWRAP_NODE_OPS_DECL
  std::string GetName();
  CXMLDOMNamedNodeMap GetEntities();
  CXMLDOMNamedNodeMap GetNotations();
};

class CXMLDOMEntity : public CInterfaceCallingWrapper<IXMLDOMEntity> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMEntity, IXMLDOMEntity)
  XMLWRAP_NODE_OPS_DECL
  _variant_t GetPublicId();
  _variant_t GetSystemId();
  std::string GetNotationName();
};

class CXMLDOMEntityReference : public CInterfaceCallingWrapper<IXMLDOMEntityReference> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMEntityReference, IXMLDOMEntityReference)
  XMLWRAP_NODE_OPS_DECL
};

class CXMLDOMNotation : public CInterfaceCallingWrapper<IXMLDOMNotation> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMNotation, IXMLDOMNotation)
  XMLWRAP_NODE_OPS_DECL
  _variant_t GetPublicId();
  _variant_t GetSystemId();
};

// Describes the outcome of a parse. Bad XML does not raise an exception in Load or LoadXML: they
// return 0, and the details are read from this object. An error code of 0 means that no error was
// found.
class CXMLDOMParseError : public CInterfaceCallingWrapper<IXMLDOMParseError> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMParseError, IXMLDOMParseError)
  long GetErrorCode();
  std::string GetUrl();
  std::string GetReason();
  std::string GetSrcText();
  long GetLine();
  long GetLinepos();
  long GetFilepos();
};

class CXMLDOMImplementation : public CInterfaceCallingWrapper<IXMLDOMImplementation> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMImplementation, IXMLDOMImplementation)
  int HasFeature(const char* feature, const char* version);
};

// Operations shared by both document classes. Settings such as validation, external references and
// white space steer the parser, so set them before Load or LoadXML; changing them later does not
// alter a tree already built. The Create calls only make a node that belongs to the document. It
// shows up in the tree once AppendChild, InsertBefore or a similar call places it.
#define XMLWRAP_DOC_OPS_DECL                                                            \
  CXMLDOMDocumentType GetDoctype();                                                     \
  CXMLDOMImplementation GetImplementation();                                            \
  CXMLDOMElement GetDocumentElement();                                                  \
  void SetRefDocumentElement(IXMLDOMElement* element);                                  \
  CXMLDOMElement CreateElement(const char* tagName);                                    \
  CXMLDOMDocumentFragment CreateDocumentFragment();                                     \
  CXMLDOMText CreateTextNode(const char* data);                                         \
  CXMLDOMComment CreateComment(const char* data);                                       \
  CXMLDOMCDATASection CreateCDATASection(const char* data);                             \
  CXMLDOMProcessingInstruction CreateProcessingInstruction(const char* target, const char* data); \
  CXMLDOMAttribute CreateAttribute(const char* name);                                   \
  CXMLDOMEntityReference CreateEntityReference(const char* name);                       \
  CXMLDOMNodeList GetElementsByTagName(const char* tagName);                            \
  CXMLDOMNode CreateNode(_variant_t type, const char* name, const char* namespaceURI);  \
  CXMLDOMNode NodeFromID(const char* id);                                               \
  int Load(_variant_t source);                                                          \
  long GetReadyState();                                                                 \
  CXMLDOMParseError GetParseError();                                                    \
  std::string GetUrl();                                                                 \
  int GetAsync();                                                                       \
  void SetAsync(int async);                                                             \
  void Abort();                                                                         \
  int LoadXML(const char* text);                                                        \
  void Save(_variant_t destination);                                                    \
  int GetValidateOnParse();                                                             \
  void SetValidateOnParse(int v);                                                       \
  int GetResolveExternals();                                                            \
  void SetResolveExternals(int v);                                                      \
  int GetPreserveWhiteSpace();                                                          \
  void SetPreserveWhiteSpace(int v);                                                    \
  void SetOnreadystatechange(_variant_t handler);                                       \
  void SetOndataavailable(_variant_t handler);                                          \
  void SetOntransformnode(_variant_t handler);

class CXMLDOMDocument : public CInterfaceCallingWrapper<IXMLDOMDocument> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMDocument, IXMLDOMDocument)
  XMLWRAP_NODE_OPS_DECL
  XMLWRAP_DOC_OPS_DECL
};

// Repeats all of CXMLDOMDocument and adds schemas, validation on demand and named properties. It
// is a separate class and not a derived one, so an operation added to XMLWRAP_DOC_OPS_DECL reaches
// both but needs a definition for each.
class CXMLDOMDocument2 : public CInterfaceCallingWrapper<IXMLDOMDocument2> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMDocument2, IXMLDOMDocument2)
  XMLWRAP_NODE_OPS_DECL
  XMLWRAP_DOC_OPS_DECL
  CXMLDOMSchemaCollection GetNamespaces();
  _variant_t GetSchemas();
  void SetRefSchemas(_variant_t schemas);
  // Findings come back as a parse error object, so a call that does not throw is no proof of a
  // valid document; look at GetErrorCode.
  CXMLDOMParseError Validate();
  void SetProperty(const char* name, _variant_t value);
  _variant_t GetProperty(const char* name);
};

#include "xmlwrap/XmlOtherWrappers.h"
