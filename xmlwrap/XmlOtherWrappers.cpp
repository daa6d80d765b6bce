// Generated from the operation tables of the wrapper classes: each operation
// converts its arguments, calls the member of the same name and throws
// CComException when the call fails.
#include <utility>

#include "xmlwrap/XmlDomWrappers.h"

using namespace xmlwrap_detail;

// The schema is taken by value and moved on, so a temporary given by the caller need not be copied
// a second time. The member runs first and Check then sees its HRESULT; this order is the same
// throughout the wrappers below.
void CXMLDOMSchemaCollection::Add(const char* namespaceURI, _variant_t schema) { Check(Ptr(P())->add(In(namespaceURI), std::move(schema))); }
// r starts as null, so a member that finds nothing leads to a wrapper around null and not around
// an undefined pointer. When Check throws, the return is not reached and no wrapper is built.
CXMLDOMNode CXMLDOMSchemaCollection::Get(const char* namespaceURI) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->get(In(namespaceURI), &r)); return CXMLDOMNode(r, 0); }
void CXMLDOMSchemaCollection::Remove(const char* namespaceURI) { Check(Ptr(P())->remove(In(namespaceURI))); }
// The zero start value is what the caller gets when the member succeeds without writing a result.
// The HRESULT itself is not passed on, so S_FALSE can't be seen from outside.
long CXMLDOMSchemaCollection::GetLength() { long r = 0; Check(Ptr(P())->get_length(&r)); return r; }
std::string CXMLDOMSchemaCollection::GetNamespaceURI(long index) { std::string r; Check(Ptr(P())->get_namespaceURI(index, &r)); return Out(r); }
// Takes the raw interface and not a wrapper object. The pointer goes through untested, so what
// null means is decided by the member.
void CXMLDOMSchemaCollection::AddCollection(IXMLDOMSchemaCollection* other) { Check(Ptr(P())->addCollection(other)); }
// The enumerator comes back as a raw pointer, with no wrapper whose destructor could release it.
// Under the COM rule for out pointers the reference belongs to the caller, who must call Release
// when done.
IUnknown* CXMLDOMSchemaCollection::Get_newEnum() { IUnknown* r = nullptr; Check(Ptr(P())->get__newEnum(&r)); return r; }
// The seven operations from here to Get_newEnum have the same bodies as those of
// CXMLDOMSchemaCollection, defined once more for this class. A change to one set has to be
// repeated in the other.
void CXMLDOMSchemaCollection2::Add(const char* namespaceURI, _variant_t schema) { Check(Ptr(P())->add(In(namespaceURI), std::move(schema))); }
CXMLDOMNode CXMLDOMSchemaCollection2::Get(const char* namespaceURI) { IXMLDOMNode* r = nullptr; Check(Ptr(P())->get(In(namespaceURI), &r)); return CXMLDOMNode(r, 0); }
void CXMLDOMSchemaCollection2::Remove(const char* namespaceURI) { Check(Ptr(P())->remove(In(namespaceURI))); }
long CXMLDOMSchemaCollection2::GetLength() { long r = 0; Check(Ptr(P())->get_length(&r)); return r; }
std::string CXMLDOMSchemaCollection2::GetNamespaceURI(long index) { std::string r; Check(Ptr(P())->get_namespaceURI(index, &r)); return Out(r); }
void CXMLDOMSchemaCollection2::AddCollection(IXMLDOMSchemaCollection* other) { Check(Ptr(P())->addCollection(other)); }
IUnknown* CXMLDOMSchemaCollection2::Get_newEnum() { IUnknown* r = nullptr; Check(Ptr(P())->get__newEnum(&r)); return r; }
void CXMLDOMSchemaCollection2::Validate() { Check(Ptr(P())->validate()); }
// The cast changes the type and not the meaning: 1 is passed as 1, and is not turned into
// VARIANT_TRUE, which is -1.
void CXMLDOMSchemaCollection2::SetValidateOnLoad(int v) { Check(Ptr(P())->put_validateOnLoad(static_cast<VARIANT_BOOL>(v))); }
// The flag is widened to int as it is, so COM's VARIANT_TRUE arrives as -1. Callers should test
// for non-zero and not compare with 1.
int CXMLDOMSchemaCollection2::GetValidateOnLoad() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_validateOnLoad(&r)); return r; }
// No wrapper class is used for the schema types, so this result and that of GetDeclaration are raw
// pointers, null when there is nothing to return.
ISchema* CXMLDOMSchemaCollection2::GetSchema(const char* namespaceURI) { ISchema* r = nullptr; Check(Ptr(P())->getSchema(In(namespaceURI), &r)); return r; }
ISchemaItem* CXMLDOMSchemaCollection2::GetDeclaration(IXMLDOMNode* node) { ISchemaItem* r = nullptr; Check(Ptr(P())->getDeclaration(node, &r)); return r; }
void CXSLTemplate::SetRefStylesheet(IXMLDOMNode* stylesheet) { Check(Ptr(P())->putref_stylesheet(stylesheet)); }
CXMLDOMNode CXSLTemplate::GetStylesheet() { IXMLDOMNode* r = nullptr; Check(Ptr(P())->get_stylesheet(&r)); return CXMLDOMNode(r, 0); }
// Gives a processor that is tied to this template; GetOwnerTemplate leads back from it. The new
// object is wrapped with the same second argument, 0, as the other wrapped results here.
CXSLProcessor CXSLTemplate::CreateProcessor() { IXSLProcessor* r = nullptr; Check(Ptr(P())->createProcessor(&r)); return CXSLProcessor(r, 0); }
void CXSLProcessor::SetInput(_variant_t input) { Check(Ptr(P())->put_input(std::move(input))); }
// The default-constructed variant is empty, so an input that was never set can be returned as an
// empty variant if the member leaves it alone.
_variant_t CXSLProcessor::GetInput() { _variant_t r; Check(Ptr(P())->get_input(&r)); return r; }
CXSLTemplate CXSLProcessor::GetOwnerTemplate() { IXSLTemplate* r = nullptr; Check(Ptr(P())->get_ownerTemplate(&r)); return CXSLTemplate(r, 0); }
void CXSLProcessor::SetStartMode(const char* mode, const char* namespaceURI) { Check(Ptr(P())->setStartMode(In(mode), In(namespaceURI))); }
std::string CXSLProcessor::GetStartMode() { std::string r; Check(Ptr(P())->get_startMode(&r)); return Out(r); }
std::string CXSLProcessor::GetStartModeURI() { std::string r; Check(Ptr(P())->get_startModeURI(&r)); return Out(r); }
void CXSLProcessor::SetOutput(_variant_t output) { Check(Ptr(P())->put_output(std::move(output))); }
_variant_t CXSLProcessor::GetOutput() { _variant_t r; Check(Ptr(P())->get_output(&r)); return r; }
// The result is the member's completion flag, not the success of the call: a failed call throws
// instead. A caller therefore handles two cases, an exception and a zero result.
int CXSLProcessor::Transform() { VARIANT_BOOL r = 0; Check(Ptr(P())->transform(&r)); return r; }
void CXSLProcessor::Reset() { Check(Ptr(P())->reset()); }
long CXSLProcessor::GetReadyState() { long r = 0; Check(Ptr(P())->get_readyState(&r)); return r; }
// The value sits between the two names, as in the interface. Arguments are converted and moved
// inside the one call expression, so temporaries made there live until Check has finished and no
// longer.
void CXSLProcessor::AddParameter(const char* baseName, _variant_t value, const char* namespaceURI) { Check(Ptr(P())->addParameter(In(baseName), std::move(value), In(namespaceURI))); }
void CXSLProcessor::AddObject(IDispatch* object, const char* namespaceURI) { Check(Ptr(P())->addObject(object, In(namespaceURI))); }
CXMLDOMNode CXSLProcessor::GetStylesheet() { IXMLDOMNode* r = nullptr; Check(Ptr(P())->get_stylesheet(&r)); return CXMLDOMNode(r, 0); }
// All three variants are moved, each from its own parameter, so the unspecified order in which C++
// evaluates arguments has no effect here.
void CXMLHTTPRequest::Open(const char* method, const char* url, _variant_t async, _variant_t user, _variant_t password) { Check(Ptr(P())->open(In(method), In(url), std::move(async), std::move(user), std::move(password))); }
void CXMLHTTPRequest::SetRequestHeader(const char* header, const char* value) { Check(Ptr(P())->setRequestHeader(In(header), In(value))); }
// The text is filled in by the member and converted only after Check has passed. A header that is
// absent without a failure gives the conversion of an empty string, so it looks the same as an
// empty header.
std::string CXMLHTTPRequest::GetResponseHeader(const char* header) { std::string r; Check(Ptr(P())->getResponseHeader(In(header), &r)); return Out(r); }
std::string CXMLHTTPRequest::GetAllResponseHeaders() { std::string r; Check(Ptr(P())->getAllResponseHeaders(&r)); return Out(r); }
void CXMLHTTPRequest::Send(_variant_t body) { Check(Ptr(P())->send(std::move(body))); }
void CXMLHTTPRequest::Abort() { Check(Ptr(P())->abort()); }
// An HTTP error is not an exception here: a 404 that the member reports with success is returned
// as the number 404. Only a failed HRESULT throws, so callers have to look at the status
// themselves.
long CXMLHTTPRequest::GetStatus() { long r = 0; Check(Ptr(P())->get_status(&r)); return r; }
std::string CXMLHTTPRequest::GetStatusText() { std::string r; Check(Ptr(P())->get_statusText(&r)); return Out(r); }
// Typed as IDispatch and not as a document, so the caller has to query for the document interface,
// and also owns the raw pointer under the COM rule.
IDispatch* CXMLHTTPRequest::GetResponseXML() { IDispatch* r = nullptr; Check(Ptr(P())->get_responseXML(&r)); return r; }
std::string CXMLHTTPRequest::GetResponseText() { std::string r; Check(Ptr(P())->get_responseText(&r)); return Out(r); }
_variant_t CXMLHTTPRequest::GetResponseBody() { _variant_t r; Check(Ptr(P())->get_responseBody(&r)); return r; }
_variant_t CXMLHTTPRequest::GetResponseStream() { _variant_t r; Check(Ptr(P())->get_responseStream(&r)); return r; }
long CXMLHTTPRequest::GetReadyState() { long r = 0; Check(Ptr(P())->get_readyState(&r)); return r; }
// The handler is passed as a raw pointer. This wrapper stores nothing, so it does not itself keep
// the handler alive.
void CXMLHTTPRequest::SetOnreadystatechange(IDispatch* handler) { Check(Ptr(P())->put_onreadystatechange(handler)); }
// This class repeats the operations of CXMLHTTPRequest with its own definitions up to
// SetOnreadystatechange, although the interface beneath inherits them. Keep both sets alike when
// changing one.
void CServerXMLHTTPRequest::Open(const char* method, const char* url, _variant_t async, _variant_t user, _variant_t password) { Check(Ptr(P())->open(In(method), In(url), std::move(async), std::move(user), std::move(password))); }
void CServerXMLHTTPRequest::SetRequestHeader(const char* header, const char* value) { Check(Ptr(P())->setRequestHeader(In(header), In(value))); }
std::string CServerXMLHTTPRequest::GetResponseHeader(const char* header) { std::string r; Check(Ptr(P())->getResponseHeader(In(header), &r)); return Out(r); }
std::string CServerXMLHTTPRequest::GetAllResponseHeaders() { std::string r; Check(Ptr(P())->getAllResponseHeaders(&r)); return Out(r); }
void CServerXMLHTTPRequest::Send(_variant_t body) { Check(Ptr(P())->send(std::move(body))); }
void CServerXMLHTTPRequest::Abort() { Check(Ptr(P())->abort()); }
long CServerXMLHTTPRequest::GetStatus() { long r = 0; Check(Ptr(P())->get_status(&r)); return r; }
std::string CServerXMLHTTPRequest::GetStatusText() { std::string r; Check(Ptr(P())->get_statusText(&r)); return Out(r); }
IDispatch* CServerXMLHTTPRequest::GetResponseXML() { IDispatch* r = nullptr; Check(Ptr(P())->get_responseXML(&r)); return r; }
std::string CServerXMLHTTPRequest::GetResponseText() { std::string r; Check(Ptr(P())->get_responseText(&r)); return Out(r); }
_variant_t CServerXMLHTTPRequest::GetResponseBody() { _variant_t r; Check(Ptr(P())->get_responseBody(&r)); return r; }
_variant_t CServerXMLHTTPRequest::GetResponseStream() { _variant_t r; Check(Ptr(P())->get_responseStream(&r)); return r; }
long CServerXMLHTTPRequest::GetReadyState() { long r = 0; Check(Ptr(P())->get_readyState(&r)); return r; }
void CServerXMLHTTPRequest::SetOnreadystatechange(IDispatch* handler) { Check(Ptr(P())->put_onreadystatechange(handler)); }
// The four limits are passed in the order of the interface. They are all long, so a changed order
// would still compile.
void CServerXMLHTTPRequest::SetTimeouts(long resolveTimeout, long connectTimeout, long sendTimeout, long receiveTimeout) { Check(Ptr(P())->setTimeouts(resolveTimeout, connectTimeout, sendTimeout, receiveTimeout)); }
// The return value tells whether the wait was successful, so zero has to be handled by the caller;
// an exception comes only from a failed HRESULT.
int CServerXMLHTTPRequest::WaitForResponse(_variant_t timeoutInSeconds) { VARIANT_BOOL r = 0; Check(Ptr(P())->waitForResponse(std::move(timeoutInSeconds), &r)); return r; }
_variant_t CServerXMLHTTPRequest::GetOption(SERVERXMLHTTP_OPTION option) { _variant_t r; Check(Ptr(P())->getOption(option, &r)); return r; }
void CServerXMLHTTPRequest::SetOption(SERVERXMLHTTP_OPTION option, _variant_t value) { Check(Ptr(P())->setOption(option, std::move(value))); }
int CVBSAXXMLReader::GetFeature(const char* name) { VARIANT_BOOL r = 0; Check(Ptr(P())->getFeature(In(name), &r)); return r; }
// Like the other flag setters, it passes the number on unchanged. Callers who want COM's own true
// value pass -1.
void CVBSAXXMLReader::PutFeature(const char* name, int value) { Check(Ptr(P())->putFeature(In(name), static_cast<VARIANT_BOOL>(value))); }
_variant_t CVBSAXXMLReader::GetProperty(const char* name) { _variant_t r; Check(Ptr(P())->getProperty(In(name), &r)); return r; }
void CVBSAXXMLReader::PutProperty(const char* name, _variant_t value) { Check(Ptr(P())->putProperty(In(name), std::move(value))); }
// The four handler getters of this class return raw pointers, null when the member reports none.
// They are not wrapped, because the handlers are interfaces that the caller implements.
IVBSAXEntityResolver* CVBSAXXMLReader::GetEntityResolver() { IVBSAXEntityResolver* r = nullptr; Check(Ptr(P())->get_entityResolver(&r)); return r; }
// SetRef in the name mirrors the putref_ member: an object reference is handed over, not a value.
// The wrapper adds no reference of its own.
void CVBSAXXMLReader::SetRefEntityResolver(IVBSAXEntityResolver* resolver) { Check(Ptr(P())->putref_entityResolver(resolver)); }
IVBSAXContentHandler* CVBSAXXMLReader::GetContentHandler() { IVBSAXContentHandler* r = nullptr; Check(Ptr(P())->get_contentHandler(&r)); return r; }
void CVBSAXXMLReader::SetRefContentHandler(IVBSAXContentHandler* handler) { Check(Ptr(P())->putref_contentHandler(handler)); }
IVBSAXDTDHandler* CVBSAXXMLReader::GetDtdHandler() { IVBSAXDTDHandler* r = nullptr; Check(Ptr(P())->get_dtdHandler(&r)); return r; }
void CVBSAXXMLReader::SetRefDtdHandler(IVBSAXDTDHandler* handler) { Check(Ptr(P())->putref_dtdHandler(handler)); }
IVBSAXErrorHandler* CVBSAXXMLReader::GetErrorHandler() { IVBSAXErrorHandler* r = nullptr; Check(Ptr(P())->get_errorHandler(&r)); return r; }
void CVBSAXXMLReader::SetRefErrorHandler(IVBSAXErrorHandler* handler) { Check(Ptr(P())->putref_errorHandler(handler)); }
std::string CVBSAXXMLReader::GetBaseURL() { std::string r; Check(Ptr(P())->get_baseURL(&r)); return Out(r); }
void CVBSAXXMLReader::SetBaseURL(const char* url) { Check(Ptr(P())->put_baseURL(In(url))); }
std::string CVBSAXXMLReader::GetSecureBaseURL() { std::string r; Check(Ptr(P())->get_secureBaseURL(&r)); return Out(r); }
void CVBSAXXMLReader::SetSecureBaseURL(const char* url) { Check(Ptr(P())->put_secureBaseURL(In(url))); }
// Events reach the handlers while the member runs, so handlers have to be set before this call. A
// failure that the member reports ends in an exception here, in addition to whatever an error
// handler was told.
void CVBSAXXMLReader::Parse(_variant_t input) { Check(Ptr(P())->parse(std::move(input))); }
void CVBSAXXMLReader::ParseURL(const char* url) { Check(Ptr(P())->parseURL(In(url))); }
long CVBSAXAttributes::GetLength() { long r = 0; Check(Ptr(P())->get_length(&r)); return r; }
std::string CVBSAXAttributes::GetURI(int index) { std::string r; Check(Ptr(P())->getURI(index, &r)); return Out(r); }
std::string CVBSAXAttributes::GetLocalName(int index) { std::string r; Check(Ptr(P())->getLocalName(index, &r)); return Out(r); }
std::string CVBSAXAttributes::GetQName(int index) { std::string r; Check(Ptr(P())->getQName(index, &r)); return Out(r); }
// r is an int because the member writes through an int pointer; the address of a long would not
// compile. The value is widened to long on return, which can't lose anything.
long CVBSAXAttributes::GetIndexFromName(const char* uri, const char* localName) { int r = 0; Check(Ptr(P())->getIndexFromName(In(uri), In(localName), &r)); return r; }
long CVBSAXAttributes::GetIndexFromQName(const char* qName) { int r = 0; Check(Ptr(P())->getIndexFromQName(In(qName), &r)); return r; }
std::string CVBSAXAttributes::GetType(int index) { std::string r; Check(Ptr(P())->getType(index, &r)); return Out(r); }
std::string CVBSAXAttributes::GetTypeFromName(const char* uri, const char* localName) { std::string r; Check(Ptr(P())->getTypeFromName(In(uri), In(localName), &r)); return Out(r); }
std::string CVBSAXAttributes::GetTypeFromQName(const char* qName) { std::string r; Check(Ptr(P())->getTypeFromQName(In(qName), &r)); return Out(r); }
std::string CVBSAXAttributes::GetValue(int index) { std::string r; Check(Ptr(P())->getValue(index, &r)); return Out(r); }
std::string CVBSAXAttributes::GetValueFromName(const char* uri, const char* localName) { std::string r; Check(Ptr(P())->getValueFromName(In(uri), In(localName), &r)); return Out(r); }
std::string CVBSAXAttributes::GetValueFromQName(const char* qName) { std::string r; Check(Ptr(P())->getValueFromQName(In(qName), &r)); return Out(r); }
// The position is fetched anew on each call and not remembered by the wrapper, so two calls made
// during different events can give different numbers.
long CVBSAXLocator::GetColumnNumber() { long r = 0; Check(Ptr(P())->get_columnNumber(&r)); return r; }
long CVBSAXLocator::GetLineNumber() { long r = 0; Check(Ptr(P())->get_lineNumber(&r)); return r; }
std::string CVBSAXLocator::GetPublicId() { std::string r; Check(Ptr(P())->get_publicId(&r)); return Out(r); }
std::string CVBSAXLocator::GetSystemId() { std::string r; Check(Ptr(P())->get_systemId(&r)); return Out(r); }
void CMXWriter::SetOutput(_variant_t destination) { Check(Ptr(P())->put_output(std::move(destination))); }
// Returns a variant because the output may be a text or a destination object set earlier with
// SetOutput; the caller looks at the variant's type before using it.
_variant_t CMXWriter::GetOutput() { _variant_t r; Check(Ptr(P())->get_output(&r)); return r; }
void CMXWriter::SetEncoding(const char* encoding) { Check(Ptr(P())->put_encoding(In(encoding))); }
std::string CMXWriter::GetEncoding() { std::string r; Check(Ptr(P())->get_encoding(&r)); return Out(r); }
void CMXWriter::SetByteOrderMark(int v) { Check(Ptr(P())->put_byteOrderMark(static_cast<VARIANT_BOOL>(v))); }
// Returns the stored flag as a number. A value set as 1 and one set as -1 are both true, so
// compare flags by whether they are zero.
int CMXWriter::GetByteOrderMark() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_byteOrderMark(&r)); return r; }
void CMXWriter::SetIndent(int v) { Check(Ptr(P())->put_indent(static_cast<VARIANT_BOOL>(v))); }
int CMXWriter::GetIndent() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_indent(&r)); return r; }
void CMXWriter::SetStandalone(int v) { Check(Ptr(P())->put_standalone(static_cast<VARIANT_BOOL>(v))); }
int CMXWriter::GetStandalone() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_standalone(&r)); return r; }
void CMXWriter::SetOmitXMLDeclaration(int v) { Check(Ptr(P())->put_omitXMLDeclaration(static_cast<VARIANT_BOOL>(v))); }
int CMXWriter::GetOmitXMLDeclaration() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_omitXMLDeclaration(&r)); return r; }
void CMXWriter::SetVersion(const char* version) { Check(Ptr(P())->put_version(In(version))); }
std::string CMXWriter::GetVersion() { std::string r; Check(Ptr(P())->get_version(&r)); return Out(r); }
void CMXWriter::SetDisableOutputEscaping(int v) { Check(Ptr(P())->put_disableOutputEscaping(static_cast<VARIANT_BOOL>(v))); }
int CMXWriter::GetDisableOutputEscaping() { VARIANT_BOOL r = 0; Check(Ptr(P())->get_disableOutputEscaping(&r)); return r; }
// Output may be held back by the writer until it is flushed, so call this before reading a
// destination that was given to SetOutput.
void CMXWriter::Flush() { Check(Ptr(P())->flush()); }
// Five texts follow one another in the order URI, local name, qualified name, type, value. They
// all have the same type, so only the order keeps them apart; SetAttribute uses the same order
// after the index.
void CMXAttributes::AddAttribute(const char* uri, const char* localName, const char* qName, const char* type, const char* value) { Check(Ptr(P())->addAttribute(In(uri), In(localName), In(qName), In(type), In(value))); }
// The variant carries the collection to copy from, and the index refers to that collection, not to
// the one being filled.
void CMXAttributes::AddAttributeFromIndex(_variant_t attributes, int index) { Check(Ptr(P())->addAttributeFromIndex(std::move(attributes), index)); }
void CMXAttributes::Clear() { Check(Ptr(P())->clear()); }
void CMXAttributes::RemoveAttribute(int index) { Check(Ptr(P())->removeAttribute(index)); }
void CMXAttributes::SetAttribute(int index, const char* uri, const char* localName, const char* qName, const char* type, const char* value) { Check(Ptr(P())->setAttribute(index, In(uri), In(localName), In(qName), In(type), In(value))); }
// Takes a whole collection in one variant, where SetAttribute replaces the fields of a single
// entry.
void CMXAttributes::SetAttributes(_variant_t attributes) { Check(Ptr(P())->setAttributes(std::move(attributes))); }
void CMXAttributes::SetLocalName(int index, const char* localName) { Check(Ptr(P())->setLocalName(index, In(localName))); }
void CMXAttributes::SetQName(int index, const char* qName) { Check(Ptr(P())->setQName(index, In(qName))); }
void CMXAttributes::SetType(int index, const char* type) { Check(Ptr(P())->setType(index, In(type))); }
void CMXAttributes::SetURI(int index, const char* uri) { Check(Ptr(P())->setURI(index, In(uri))); }
// Changes one field of the entry at the index; the other fields have setters of their own, so an
// entry renamed through SetLocalName also needs SetQName if both names are to agree.
void CMXAttributes::SetValue(int index, const char* value) { Check(Ptr(P())->setValue(index, In(value))); }

