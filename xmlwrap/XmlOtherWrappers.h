// Wrapper classes of the schema cache, XSL, HTTP and SAX interfaces.
#pragma once
#include <string>

#include "xmlwrap/CInterfaceCallingWrapper.h"

// The incomplete type is enough to declare methods that return CXMLDOMNode by value; code that
// calls or defines them needs the full class.
class CXMLDOMNode;
// CXSLTemplate and CXSLProcessor return each other by value, so whichever class comes first needs
// the other declared ahead of it.
class CXSLProcessor;

// Maps namespace URIs to schemas: Add files a schema under a URI, and Get and Remove find it again
// by that URI.
class CXMLDOMSchemaCollection : public CInterfaceCallingWrapper<IXMLDOMSchemaCollection> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMSchemaCollection, IXMLDOMSchemaCollection)
  void Add(const char* namespaceURI, _variant_t schema);
  CXMLDOMNode Get(const char* namespaceURI);
  void Remove(const char* namespaceURI);
  long GetLength();
  // Turns a position into a URI that Get accepts. Positions start at 0, so with three entries the
  // valid ones are 0, 1 and 2.
  std::string GetNamespaceURI(long index);
  void AddCollection(IXMLDOMSchemaCollection* other);
  IUnknown* Get_newEnum();
};

// Repeats the operations of CXMLDOMSchemaCollection instead of inheriting them, because each
// wrapper derives from the template for its own interface. The two classes are not interchangeable
// in C++, and a change to a shared operation has to be made in both.
class CXMLDOMSchemaCollection2 : public CInterfaceCallingWrapper<IXMLDOMSchemaCollection2> {
  XMLWRAP_WRAPPER_BODY(CXMLDOMSchemaCollection2, IXMLDOMSchemaCollection2)
  void Add(const char* namespaceURI, _variant_t schema);
  CXMLDOMNode Get(const char* namespaceURI);
  void Remove(const char* namespaceURI);
  long GetLength();
  std::string GetNamespaceURI(long index);
  // The parameter is the older interface, which IXMLDOMSchemaCollection2 extends, so collections
  // of either kind can be merged in.
  void AddCollection(IXMLDOMSchemaCollection* other);
  IUnknown* Get_newEnum();
  // Checks schemas that were added while validation on load was off.
  void Validate();
  // Takes effect as schemas are loaded into the collection, so set it before Add.
  void SetValidateOnLoad(int v);
  int GetValidateOnLoad();
  ISchema* GetSchema(const char* namespaceURI);
  ISchemaItem* GetDeclaration(IXMLDOMNode* node);
};

// Holds a compiled stylesheet that many transforms can share. Call SetRefStylesheet before
// CreateProcessor; the stylesheet must come from a free-threaded document.
class CXSLTemplate : public CInterfaceCallingWrapper<IXSLTemplate> {
  XMLWRAP_WRAPPER_BODY(CXSLTemplate, IXSLTemplate)
  void SetRefStylesheet(IXMLDOMNode* stylesheet);
  CXMLDOMNode GetStylesheet();
  CXSLProcessor CreateProcessor();
};

// Runs one transform at a time with its own input, parameters and output. The usual order is
// SetInput, AddParameter, SetOutput, Transform; without SetOutput the result is collected as text
// for GetOutput.
class CXSLProcessor : public CInterfaceCallingWrapper<IXSLProcessor> {
  XMLWRAP_WRAPPER_BODY(CXSLProcessor, IXSLProcessor)
  void SetInput(_variant_t input);
  _variant_t GetInput();
  CXSLTemplate GetOwnerTemplate();
  // The mode is a qualified name split in two, which is why two getters read it back.
  void SetStartMode(const char* mode, const char* namespaceURI);
  std::string GetStartMode();
  std::string GetStartModeURI();
  void SetOutput(_variant_t output);
  _variant_t GetOutput();
  // Returns zero when the transform could not finish yet, for example because the input is still
  // loading; call it again to go on.
  int Transform();
  void Reset();
  long GetReadyState();
  // Parameters must be in place before Transform, since the stylesheet reads them while it runs.
  void AddParameter(const char* baseName, _variant_t value, const char* namespaceURI);
  void AddObject(IDispatch* object, const char* namespaceURI);
  CXMLDOMNode GetStylesheet();
};

// Keeps the signatures of both request classes the same, as they have no common C++ base for these
// operations. A line comment inside the list would swallow the declarations after it, because
// continued lines are joined first. Calls go in the order Open, SetRequestHeader, Send, then the
// response getters.
#define XMLWRAP_HTTP_OPS_DECL                                                                       \
  void Open(const char* method, const char* url, _variant_t async, _variant_t user, _variant_t password); \
  void SetRequestHeader(const char* header, const char* value);                                   \
  std::string GetResponseHeader(const char* header);                                              \
  std::string GetAllResponseHeaders();                                                            \
  void Send(_variant_t body);                                                                     \
  void Abort();                                                                                   \
  long GetStatus();                                                                               \
  std::string GetStatusText();                                                                    \
  IDispatch* GetResponseXML();                                                                    \
  std::string GetResponseText();                                                                  \
  _variant_t GetResponseBody();                                                                   \
  _variant_t GetResponseStream();                                                                 \
  long GetReadyState();                                                                           \
  void SetOnreadystatechange(IDispatch* handler);

class CXMLHTTPRequest : public CInterfaceCallingWrapper<IXMLHTTPRequest> {
  XMLWRAP_WRAPPER_BODY(CXMLHTTPRequest, IXMLHTTPRequest)
  XMLWRAP_HTTP_OPS_DECL
};

// Adds time limits, waiting and options to the shared request operations.
class CServerXMLHTTPRequest : public CInterfaceCallingWrapper<IServerXMLHTTPRequest> {
  XMLWRAP_WRAPPER_BODY(CServerXMLHTTPRequest, IServerXMLHTTPRequest)
  XMLWRAP_HTTP_OPS_DECL
  void SetTimeouts(long resolveTimeout, long connectTimeout, long sendTimeout, long receiveTimeout);
  // Of use after an asynchronous Send; a zero result means the time ran out first.
  int WaitForResponse(_variant_t timeoutInSeconds);
  _variant_t GetOption(SERVERXMLHTTP_OPTION option);
  void SetOption(SERVERXMLHTTP_OPTION option, _variant_t value);
};

// Handlers must be set before Parse or ParseURL, because the events are delivered during that
// call. Declaration and lexical handlers have no setter of their own and go in through
// PutProperty.
class CVBSAXXMLReader : public CInterfaceCallingWrapper<IVBSAXXMLReader> {
  XMLWRAP_WRAPPER_BODY(CVBSAXXMLReader, IVBSAXXMLReader)
  int GetFeature(const char* name);
  void PutFeature(const char* name, int value);
  _variant_t GetProperty(const char* name);
  void PutProperty(const char* name, _variant_t value);
  IVBSAXEntityResolver* GetEntityResolver();
  void SetRefEntityResolver(IVBSAXEntityResolver* resolver);
  IVBSAXContentHandler* GetContentHandler();
  void SetRefContentHandler(IVBSAXContentHandler* handler);
  IVBSAXDTDHandler* GetDtdHandler();
  void SetRefDtdHandler(IVBSAXDTDHandler* handler);
  IVBSAXErrorHandler* GetErrorHandler();
  void SetRefErrorHandler(IVBSAXErrorHandler* handler);
  std::string GetBaseURL();
  void SetBaseURL(const char* url);
  std::string GetSecureBaseURL();
  void SetSecureBaseURL(const char* url);
  void Parse(_variant_t input);
  void ParseURL(const char* url);
};

// Finds an attribute by index from 0, by URI with local name, or by qualified name. The reader's
// attribute object is valid only during the startElement call that delivers it, so copy out what
// is needed later.
class CVBSAXAttributes : public CInterfaceCallingWrapper<IVBSAXAttributes> {
  XMLWRAP_WRAPPER_BODY(CVBSAXAttributes, IVBSAXAttributes)
  long GetLength();
  std::string GetURI(int index);
  std::string GetLocalName(int index);
  std::string GetQName(int index);
  long GetIndexFromName(const char* uri, const char* localName);
  long GetIndexFromQName(const char* qName);
  std::string GetType(int index);
  std::string GetTypeFromName(const char* uri, const char* localName);
  std::string GetTypeFromQName(const char* qName);
  std::string GetValue(int index);
  std::string GetValueFromName(const char* uri, const char* localName);
  std::string GetValueFromQName(const char* qName);
};

// Tells where the reader stands in its input, so the answers have meaning only during a callback
// of a running parse.
class CVBSAXLocator : public CInterfaceCallingWrapper<IVBSAXLocator> {
  XMLWRAP_WRAPPER_BODY(CVBSAXLocator, IVBSAXLocator)
  long GetColumnNumber();
  long GetLineNumber();
  std::string GetPublicId();
  std::string GetSystemId();
};

// Builds XML text from SAX events when it is set as a reader's handler. Set the output and format
// options before the first event.
class CMXWriter : public CInterfaceCallingWrapper<IMXWriter> {
  XMLWRAP_WRAPPER_BODY(CMXWriter, IMXWriter)
  void SetOutput(_variant_t destination);
  _variant_t GetOutput();
  void SetEncoding(const char* encoding);
  std::string GetEncoding();
  void SetByteOrderMark(int v);
  int GetByteOrderMark();
  void SetIndent(int v);
  int GetIndent();
  void SetStandalone(int v);
  int GetStandalone();
  void SetOmitXMLDeclaration(int v);
  int GetOmitXMLDeclaration();
  void SetVersion(const char* version);
  std::string GetVersion();
  void SetDisableOutputEscaping(int v);
  int GetDisableOutputEscaping();
  // Pushes out text that the writer still holds in its buffer.
  void Flush();
};

// Builds an attribute list by hand, for events the program raises itself. AddAttribute appends,
// the indexed setters change an existing entry, and Clear lets one object serve many elements.
class CMXAttributes : public CInterfaceCallingWrapper<IMXAttributes> {
  XMLWRAP_WRAPPER_BODY(CMXAttributes, IMXAttributes)
  void AddAttribute(const char* uri, const char* localName, const char* qName, const char* type, const char* value);
  void AddAttributeFromIndex(_variant_t attributes, int index);
  void Clear();
  void RemoveAttribute(int index);
  void SetAttribute(int index, const char* uri, const char* localName, const char* qName, const char* type,
                    const char* value);
  void SetAttributes(_variant_t attributes);
  void SetLocalName(int index, const char* localName);
  void SetQName(int index, const char* qName);
  void SetType(int index, const char* type);
  void SetURI(int index, const char* uri);
  void SetValue(int index, const char* value);
};
