// Class identifiers of the creatable XML classes and their factory functions.
#include "xmlwrap/XmlClassFactories.h"

namespace {
template <class W, class I>
W CreateWrapped(const CLSID& clsid, IUnknown* outer, DWORD context) {
  I* p = nullptr;
  HRESULT hr = XmlCreateInstance(clsid, outer, context, XmlIid<I>::Get(), reinterpret_cast<void**>(&p));
  if (hr != S_OK) {
    if (p) p->Release();
    AfxThrowComException(hr);
  }
  return W(p, 0);
}
template <class I>
I* CreateRaw(const CLSID& clsid, IUnknown* outer, DWORD context) {
  I* p = nullptr;
  HRESULT hr = XmlCreateInstance(clsid, outer, context, XmlIid<I>::Get(), reinterpret_cast<void**>(&p));
  if (hr != S_OK) {
    if (p) p->Release();
    AfxThrowComException(hr);
  }
  return p;
}
}  // namespace

const CLSID CDOMDocumentClass::m_ClsId = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
CXMLDOMDocument2 CDOMDocumentClass::CreateXMLDOMDocument2(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMDocument2, IXMLDOMDocument2>(m_ClsId, outer, context);
}
XMLDOMDocumentEvents* CDOMDocumentClass::CreateXMLDOMDocumentEvents(IUnknown* outer, DWORD context) {
  return CreateRaw<XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const CLSID CDOMDocument26Class::m_ClsId = {0xF5078F1B, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
CXMLDOMDocument2 CDOMDocument26Class::CreateXMLDOMDocument2(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMDocument2, IXMLDOMDocument2>(m_ClsId, outer, context);
}
XMLDOMDocumentEvents* CDOMDocument26Class::CreateXMLDOMDocumentEvents(IUnknown* outer, DWORD context) {
  return CreateRaw<XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const CLSID CDOMDocument30Class::m_ClsId = {0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
CXMLDOMDocument2 CDOMDocument30Class::CreateXMLDOMDocument2(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMDocument2, IXMLDOMDocument2>(m_ClsId, outer, context);
}
XMLDOMDocumentEvents* CDOMDocument30Class::CreateXMLDOMDocumentEvents(IUnknown* outer, DWORD context) {
  return CreateRaw<XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const CLSID CDOMDocument40Class::m_ClsId = {0x88D969C0, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
CXMLDOMDocument2 CDOMDocument40Class::CreateXMLDOMDocument2(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMDocument2, IXMLDOMDocument2>(m_ClsId, outer, context);
}
XMLDOMDocumentEvents* CDOMDocument40Class::CreateXMLDOMDocumentEvents(IUnknown* outer, DWORD context) {
  return CreateRaw<XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const CLSID CFreeThreadedDOMDocumentClass::m_ClsId = {0xF6D90F12, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
CXMLDOMDocument2 CFreeThreadedDOMDocumentClass::CreateXMLDOMDocument2(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMDocument2, IXMLDOMDocument2>(m_ClsId, outer, context);
}
XMLDOMDocumentEvents* CFreeThreadedDOMDocumentClass::CreateXMLDOMDocumentEvents(IUnknown* outer, DWORD context) {
  return CreateRaw<XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const CLSID CFreeThreadedDOMDocument26Class::m_ClsId = {0xF5078F1C, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
CXMLDOMDocument2 CFreeThreadedDOMDocument26Class::CreateXMLDOMDocument2(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMDocument2, IXMLDOMDocument2>(m_ClsId, outer, context);
}
XMLDOMDocumentEvents* CFreeThreadedDOMDocument26Class::CreateXMLDOMDocumentEvents(IUnknown* outer, DWORD context) {
  return CreateRaw<XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const CLSID CFreeThreadedDOMDocument30Class::m_ClsId = {0xF5078F33, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
CXMLDOMDocument2 CFreeThreadedDOMDocument30Class::CreateXMLDOMDocument2(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMDocument2, IXMLDOMDocument2>(m_ClsId, outer, context);
}
XMLDOMDocumentEvents* CFreeThreadedDOMDocument30Class::CreateXMLDOMDocumentEvents(IUnknown* outer, DWORD context) {
  return CreateRaw<XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const CLSID CFreeThreadedDOMDocument40Class::m_ClsId = {0x88D969C1, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
CXMLDOMDocument2 CFreeThreadedDOMDocument40Class::CreateXMLDOMDocument2(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMDocument2, IXMLDOMDocument2>(m_ClsId, outer, context);
}
XMLDOMDocumentEvents* CFreeThreadedDOMDocument40Class::CreateXMLDOMDocumentEvents(IUnknown* outer, DWORD context) {
  return CreateRaw<XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const CLSID CXMLSchemaCacheClass::m_ClsId = {0x373984C9, 0xB845, 0x449B, {0x91, 0xE7, 0x45, 0xAC, 0x83, 0x03, 0x6A, 0xDE}};
CXMLDOMSchemaCollection CXMLSchemaCacheClass::CreateXMLDOMSchemaCollection(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMSchemaCollection, IXMLDOMSchemaCollection>(m_ClsId, outer, context);
}

const CLSID CXMLSchemaCache26Class::m_ClsId = {0xF5078F1D, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
CXMLDOMSchemaCollection CXMLSchemaCache26Class::CreateXMLDOMSchemaCollection(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMSchemaCollection, IXMLDOMSchemaCollection>(m_ClsId, outer, context);
}

const CLSID CXMLSchemaCache30Class::m_ClsId = {0xF5078F34, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
CXMLDOMSchemaCollection CXMLSchemaCache30Class::CreateXMLDOMSchemaCollection(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMSchemaCollection, IXMLDOMSchemaCollection>(m_ClsId, outer, context);
}

const CLSID CXMLSchemaCache40Class::m_ClsId = {0x88D969C2, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
CXMLDOMSchemaCollection2 CXMLSchemaCache40Class::CreateXMLDOMSchemaCollection2(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLDOMSchemaCollection2, IXMLDOMSchemaCollection2>(m_ClsId, outer, context);
}

const CLSID CXSLTemplateClass::m_ClsId = {0x2933BF94, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
CXSLTemplate CXSLTemplateClass::CreateXSLTemplate(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXSLTemplate, IXSLTemplate>(m_ClsId, outer, context);
}

const CLSID CXSLTemplate26Class::m_ClsId = {0xF5078F21, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
CXSLTemplate CXSLTemplate26Class::CreateXSLTemplate(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXSLTemplate, IXSLTemplate>(m_ClsId, outer, context);
}

const CLSID CXSLTemplate30Class::m_ClsId = {0xF5078F36, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
CXSLTemplate CXSLTemplate30Class::CreateXSLTemplate(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXSLTemplate, IXSLTemplate>(m_ClsId, outer, context);
}

const CLSID CXSLTemplate40Class::m_ClsId = {0x88D969C3, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
CXSLTemplate CXSLTemplate40Class::CreateXSLTemplate(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXSLTemplate, IXSLTemplate>(m_ClsId, outer, context);
}

const CLSID CXMLHTTPClass::m_ClsId = {0xF6D90F16, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
CXMLHTTPRequest CXMLHTTPClass::CreateXMLHTTPRequest(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLHTTPRequest, IXMLHTTPRequest>(m_ClsId, outer, context);
}

const CLSID CXMLHTTP26Class::m_ClsId = {0xF5078F1E, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
CXMLHTTPRequest CXMLHTTP26Class::CreateXMLHTTPRequest(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLHTTPRequest, IXMLHTTPRequest>(m_ClsId, outer, context);
}

const CLSID CXMLHTTP30Class::m_ClsId = {0xF5078F35, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
CXMLHTTPRequest CXMLHTTP30Class::CreateXMLHTTPRequest(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLHTTPRequest, IXMLHTTPRequest>(m_ClsId, outer, context);
}

const CLSID CXMLHTTP40Class::m_ClsId = {0x88D969C5, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
CXMLHTTPRequest CXMLHTTP40Class::CreateXMLHTTPRequest(IUnknown* outer, DWORD context) {
  return CreateWrapped<CXMLHTTPRequest, IXMLHTTPRequest>(m_ClsId, outer, context);
}

const CLSID CServerXMLHTTPClass::m_ClsId = {0xAFBA6B42, 0x5692, 0x48EA, {0x81, 0x41, 0xDC, 0x51, 0x7D, 0xCF, 0x0E, 0xF1}};
IServerXMLHTTPRequest2* CServerXMLHTTPClass::CreateServerXMLHTTPRequest2(IUnknown* outer, DWORD context) {
  return CreateRaw<IServerXMLHTTPRequest2>(m_ClsId, outer, context);
}

const CLSID CServerXMLHTTP30Class::m_ClsId = {0xAFB40FFD, 0xB609, 0x40A3, {0x98, 0x28, 0xF8, 0x8B, 0xBE, 0x11, 0xE4, 0xE3}};
IServerXMLHTTPRequest2* CServerXMLHTTP30Class::CreateServerXMLHTTPRequest2(IUnknown* outer, DWORD context) {
  return CreateRaw<IServerXMLHTTPRequest2>(m_ClsId, outer, context);
}

const CLSID CServerXMLHTTP40Class::m_ClsId = {0x88D969C6, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
IServerXMLHTTPRequest2* CServerXMLHTTP40Class::CreateServerXMLHTTPRequest2(IUnknown* outer, DWORD context) {
  return CreateRaw<IServerXMLHTTPRequest2>(m_ClsId, outer, context);
}

const CLSID CSAXXMLReaderClass::m_ClsId = {0x079AA557, 0x4A18, 0x424A, {0x8E, 0xEE, 0xE3, 0x9F, 0x0A, 0x8D, 0x41, 0xB9}};
ISAXXMLReader* CSAXXMLReaderClass::CreateSAXXMLReader(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXXMLReader>(m_ClsId, outer, context);
}
CVBSAXXMLReader CSAXXMLReaderClass::CreateVBSAXXMLReader(IUnknown* outer, DWORD context) {
  return CreateWrapped<CVBSAXXMLReader, IVBSAXXMLReader>(m_ClsId, outer, context);
}
IMXReaderControl* CSAXXMLReaderClass::CreateMXReaderControl(IUnknown* outer, DWORD context) {
  return CreateRaw<IMXReaderControl>(m_ClsId, outer, context);
}

const CLSID CSAXXMLReader30Class::m_ClsId = {0x3124C396, 0xFB13, 0x4836, {0xA6, 0xAD, 0x13, 0x17, 0xF1, 0x71, 0x36, 0x88}};
ISAXXMLReader* CSAXXMLReader30Class::CreateSAXXMLReader(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXXMLReader>(m_ClsId, outer, context);
}
CVBSAXXMLReader CSAXXMLReader30Class::CreateVBSAXXMLReader(IUnknown* outer, DWORD context) {
  return CreateWrapped<CVBSAXXMLReader, IVBSAXXMLReader>(m_ClsId, outer, context);
}
IMXReaderControl* CSAXXMLReader30Class::CreateMXReaderControl(IUnknown* outer, DWORD context) {
  return CreateRaw<IMXReaderControl>(m_ClsId, outer, context);
}

const CLSID CSAXXMLReader40Class::m_ClsId = {0x7C6E29BC, 0x8B8B, 0x4C3D, {0x85, 0x9E, 0xAF, 0x6C, 0xD1, 0x58, 0xBE, 0x0F}};
ISAXXMLReader* CSAXXMLReader40Class::CreateSAXXMLReader(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXXMLReader>(m_ClsId, outer, context);
}
CVBSAXXMLReader CSAXXMLReader40Class::CreateVBSAXXMLReader(IUnknown* outer, DWORD context) {
  return CreateWrapped<CVBSAXXMLReader, IVBSAXXMLReader>(m_ClsId, outer, context);
}

const CLSID CMXXMLWriterClass::m_ClsId = {0xFC220AD8, 0xA72A, 0x4EE8, {0x92, 0x6E, 0x0B, 0x7A, 0xD1, 0x52, 0xA0, 0x20}};
ISAXContentHandler* CMXXMLWriterClass::CreateSAXContentHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXContentHandler>(m_ClsId, outer, context);
}
ISAXDeclHandler* CMXXMLWriterClass::CreateSAXDeclHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXDeclHandler>(m_ClsId, outer, context);
}
ISAXDTDHandler* CMXXMLWriterClass::CreateSAXDTDHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXDTDHandler>(m_ClsId, outer, context);
}
ISAXErrorHandler* CMXXMLWriterClass::CreateSAXErrorHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXErrorHandler>(m_ClsId, outer, context);
}
ISAXLexicalHandler* CMXXMLWriterClass::CreateSAXLexicalHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXLexicalHandler>(m_ClsId, outer, context);
}
IVBSAXContentHandler* CMXXMLWriterClass::CreateVBSAXContentHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXContentHandler>(m_ClsId, outer, context);
}
IVBSAXDeclHandler* CMXXMLWriterClass::CreateVBSAXDeclHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXDeclHandler>(m_ClsId, outer, context);
}
IVBSAXDTDHandler* CMXXMLWriterClass::CreateVBSAXDTDHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXDTDHandler>(m_ClsId, outer, context);
}
IVBSAXErrorHandler* CMXXMLWriterClass::CreateVBSAXErrorHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXErrorHandler>(m_ClsId, outer, context);
}
IVBSAXLexicalHandler* CMXXMLWriterClass::CreateVBSAXLexicalHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXLexicalHandler>(m_ClsId, outer, context);
}
CMXWriter CMXXMLWriterClass::CreateMXWriter(IUnknown* outer, DWORD context) {
  return CreateWrapped<CMXWriter, IMXWriter>(m_ClsId, outer, context);
}

const CLSID CMXXMLWriter30Class::m_ClsId = {0x3D813DFE, 0x6C91, 0x4A4E, {0x8F, 0x41, 0x04, 0x34, 0x6A, 0x84, 0x1D, 0x9C}};
ISAXContentHandler* CMXXMLWriter30Class::CreateSAXContentHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXContentHandler>(m_ClsId, outer, context);
}
ISAXDeclHandler* CMXXMLWriter30Class::CreateSAXDeclHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXDeclHandler>(m_ClsId, outer, context);
}
ISAXDTDHandler* CMXXMLWriter30Class::CreateSAXDTDHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXDTDHandler>(m_ClsId, outer, context);
}
ISAXErrorHandler* CMXXMLWriter30Class::CreateSAXErrorHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXErrorHandler>(m_ClsId, outer, context);
}
ISAXLexicalHandler* CMXXMLWriter30Class::CreateSAXLexicalHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXLexicalHandler>(m_ClsId, outer, context);
}
IVBSAXContentHandler* CMXXMLWriter30Class::CreateVBSAXContentHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXContentHandler>(m_ClsId, outer, context);
}
IVBSAXDeclHandler* CMXXMLWriter30Class::CreateVBSAXDeclHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXDeclHandler>(m_ClsId, outer, context);
}
IVBSAXDTDHandler* CMXXMLWriter30Class::CreateVBSAXDTDHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXDTDHandler>(m_ClsId, outer, context);
}
IVBSAXErrorHandler* CMXXMLWriter30Class::CreateVBSAXErrorHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXErrorHandler>(m_ClsId, outer, context);
}
IVBSAXLexicalHandler* CMXXMLWriter30Class::CreateVBSAXLexicalHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXLexicalHandler>(m_ClsId, outer, context);
}
CMXWriter CMXXMLWriter30Class::CreateMXWriter(IUnknown* outer, DWORD context) {
  return CreateWrapped<CMXWriter, IMXWriter>(m_ClsId, outer, context);
}

const CLSID CMXXMLWriter40Class::m_ClsId = {0x88D969C8, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
ISAXContentHandler* CMXXMLWriter40Class::CreateSAXContentHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXContentHandler>(m_ClsId, outer, context);
}
ISAXDeclHandler* CMXXMLWriter40Class::CreateSAXDeclHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXDeclHandler>(m_ClsId, outer, context);
}
ISAXDTDHandler* CMXXMLWriter40Class::CreateSAXDTDHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXDTDHandler>(m_ClsId, outer, context);
}
ISAXErrorHandler* CMXXMLWriter40Class::CreateSAXErrorHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXErrorHandler>(m_ClsId, outer, context);
}
ISAXLexicalHandler* CMXXMLWriter40Class::CreateSAXLexicalHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXLexicalHandler>(m_ClsId, outer, context);
}
IVBSAXContentHandler* CMXXMLWriter40Class::CreateVBSAXContentHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXContentHandler>(m_ClsId, outer, context);
}
IVBSAXDeclHandler* CMXXMLWriter40Class::CreateVBSAXDeclHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXDeclHandler>(m_ClsId, outer, context);
}
IVBSAXDTDHandler* CMXXMLWriter40Class::CreateVBSAXDTDHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXDTDHandler>(m_ClsId, outer, context);
}
IVBSAXErrorHandler* CMXXMLWriter40Class::CreateVBSAXErrorHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXErrorHandler>(m_ClsId, outer, context);
}
IVBSAXLexicalHandler* CMXXMLWriter40Class::CreateVBSAXLexicalHandler(IUnknown* outer, DWORD context) {
  return CreateRaw<IVBSAXLexicalHandler>(m_ClsId, outer, context);
}
CMXWriter CMXXMLWriter40Class::CreateMXWriter(IUnknown* outer, DWORD context) {
  return CreateWrapped<CMXWriter, IMXWriter>(m_ClsId, outer, context);
}

const CLSID CSAXAttributesClass::m_ClsId = {0x4DD441AD, 0x526D, 0x4A77, {0x9F, 0x1B, 0x98, 0x41, 0xED, 0x80, 0x2F, 0xB0}};
ISAXAttributes* CSAXAttributesClass::CreateSAXAttributes(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXAttributes>(m_ClsId, outer, context);
}
CMXAttributes CSAXAttributesClass::CreateMXAttributes(IUnknown* outer, DWORD context) {
  return CreateWrapped<CMXAttributes, IMXAttributes>(m_ClsId, outer, context);
}
CVBSAXAttributes CSAXAttributesClass::CreateVBSAXAttributes(IUnknown* outer, DWORD context) {
  return CreateWrapped<CVBSAXAttributes, IVBSAXAttributes>(m_ClsId, outer, context);
}

const CLSID CSAXAttributes30Class::m_ClsId = {0x3E784A01, 0xF3AE, 0x4DC0, {0x93, 0x54, 0x95, 0x26, 0xB9, 0x37, 0x0E, 0xBA}};
ISAXAttributes* CSAXAttributes30Class::CreateSAXAttributes(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXAttributes>(m_ClsId, outer, context);
}
CMXAttributes CSAXAttributes30Class::CreateMXAttributes(IUnknown* outer, DWORD context) {
  return CreateWrapped<CMXAttributes, IMXAttributes>(m_ClsId, outer, context);
}
CVBSAXAttributes CSAXAttributes30Class::CreateVBSAXAttributes(IUnknown* outer, DWORD context) {
  return CreateWrapped<CVBSAXAttributes, IVBSAXAttributes>(m_ClsId, outer, context);
}

const CLSID CSAXAttributes40Class::m_ClsId = {0x88D969CA, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
ISAXAttributes* CSAXAttributes40Class::CreateSAXAttributes(IUnknown* outer, DWORD context) {
  return CreateRaw<ISAXAttributes>(m_ClsId, outer, context);
}
CMXAttributes CSAXAttributes40Class::CreateMXAttributes(IUnknown* outer, DWORD context) {
  return CreateWrapped<CMXAttributes, IMXAttributes>(m_ClsId, outer, context);
}
CVBSAXAttributes CSAXAttributes40Class::CreateVBSAXAttributes(IUnknown* outer, DWORD context) {
  return CreateWrapped<CVBSAXAttributes, IVBSAXAttributes>(m_ClsId, outer, context);
}
