// Class factories: one class per creatable XML class and version. Each holds
// the class identifier in m_ClsId and creates the object through the
// library's creation registry; anything but S_OK throws CComException.
#pragma once
#include "xmlwrap/XmlDomWrappers.h"

// Every factory macro below starts with this one. It opens a public section, so the create
// functions written after it are public although a class starts out private. m_ClsId is only
// declared here, so each class needs exactly one definition in a source file. The assignment
// operator copies nothing, since the class adds no per-object data: its one data member is static
// and const.
#define XMLWRAP_FACTORY_COMMON(Cls)                  \
 public:                                             \
  static const CLSID m_ClsId;                        \
  Cls& operator=(const Cls&) { return *this; }

// The first function returns a wrapper object by value, the second a raw interface pointer, which
// does not release itself as a wrapper can. XmlCreateInstance ignores its context argument and
// answers a non-null outer with CLASS_E_NOAGGREGATION, so callers pass null for outer.
#define XMLWRAP_DOC_FACTORY(Cls)                                                         \
  class Cls {                                                                            \
    XMLWRAP_FACTORY_COMMON(Cls)                                                          \
    static CXMLDOMDocument2 CreateXMLDOMDocument2(IUnknown* outer, DWORD context);       \
    static XMLDOMDocumentEvents* CreateXMLDOMDocumentEvents(IUnknown* outer, DWORD context); \
  };
// The macro's expansion is a whole class that ends in its own semicolon, so none follows these
// lines. The eight classes have the same two functions and differ in their name and in the
// identifier that m_ClsId holds.
XMLWRAP_DOC_FACTORY(CDOMDocumentClass)
XMLWRAP_DOC_FACTORY(CDOMDocument26Class)
XMLWRAP_DOC_FACTORY(CDOMDocument30Class)
XMLWRAP_DOC_FACTORY(CDOMDocument40Class)
XMLWRAP_DOC_FACTORY(CFreeThreadedDOMDocumentClass)
XMLWRAP_DOC_FACTORY(CFreeThreadedDOMDocument26Class)
XMLWRAP_DOC_FACTORY(CFreeThreadedDOMDocument30Class)
XMLWRAP_DOC_FACTORY(CFreeThreadedDOMDocument40Class)

#define XMLWRAP_SCHEMA_FACTORY(Cls)                                                          \
  class Cls {                                                                                \
    XMLWRAP_FACTORY_COMMON(Cls)                                                              \
    static CXMLDOMSchemaCollection CreateXMLDOMSchemaCollection(IUnknown* outer, DWORD context); \
  };
XMLWRAP_SCHEMA_FACTORY(CXMLSchemaCacheClass)
XMLWRAP_SCHEMA_FACTORY(CXMLSchemaCache26Class)
XMLWRAP_SCHEMA_FACTORY(CXMLSchemaCache30Class)
class CXMLSchemaCache40Class {
  // Written out instead of using XMLWRAP_SCHEMA_FACTORY because its create function has another
  // name and returns the second collection interface. XmlCreateInstance refuses that interface to
  // classes of kind Schema, so the identifier defined for this class has to belong to an entry of
  // kind Schema2.
  XMLWRAP_FACTORY_COMMON(CXMLSchemaCache40Class)
  static CXMLDOMSchemaCollection2 CreateXMLDOMSchemaCollection2(IUnknown* outer, DWORD context);
};

// A template has one create function. The versions share this shape, so a further version needs
// one more line below and a definition of its m_ClsId.
#define XMLWRAP_XSL_FACTORY(Cls)                                         \
  class Cls {                                                            \
    XMLWRAP_FACTORY_COMMON(Cls)                                          \
    static CXSLTemplate CreateXSLTemplate(IUnknown* outer, DWORD context); \
  };
XMLWRAP_XSL_FACTORY(CXSLTemplateClass)
XMLWRAP_XSL_FACTORY(CXSLTemplate26Class)
XMLWRAP_XSL_FACTORY(CXSLTemplate30Class)
XMLWRAP_XSL_FACTORY(CXSLTemplate40Class)

#define XMLWRAP_HTTP_FACTORY(Cls)                                                \
  class Cls {                                                                    \
    XMLWRAP_FACTORY_COMMON(Cls)                                                  \
    static CXMLHTTPRequest CreateXMLHTTPRequest(IUnknown* outer, DWORD context); \
  };
XMLWRAP_HTTP_FACTORY(CXMLHTTPClass)
XMLWRAP_HTTP_FACTORY(CXMLHTTP26Class)
XMLWRAP_HTTP_FACTORY(CXMLHTTP30Class)
XMLWRAP_HTTP_FACTORY(CXMLHTTP40Class)

#define XMLWRAP_SHTTP_FACTORY(Cls)                                                          \
  class Cls {                                                                               \
    XMLWRAP_FACTORY_COMMON(Cls)                                                             \
    static IServerXMLHTTPRequest2* CreateServerXMLHTTPRequest2(IUnknown* outer, DWORD context); \
  };
XMLWRAP_SHTTP_FACTORY(CServerXMLHTTPClass)
XMLWRAP_SHTTP_FACTORY(CServerXMLHTTP30Class)
XMLWRAP_SHTTP_FACTORY(CServerXMLHTTP40Class)

#define XMLWRAP_READER_FACTORY_BASE(Cls)                                             \
  XMLWRAP_FACTORY_COMMON(Cls)                                                        \
  static ISAXXMLReader* CreateSAXXMLReader(IUnknown* outer, DWORD context);          \
  static CVBSAXXMLReader CreateVBSAXXMLReader(IUnknown* outer, DWORD context);
class CSAXXMLReaderClass {
  // The base macro lists members only and has no class braces, which lets a class add functions
  // after it. Creating a reader makes a new object on each call, so these functions give separate
  // readers; for a second interface of the same reader, query the first one.
  XMLWRAP_READER_FACTORY_BASE(CSAXXMLReaderClass)
  static IMXReaderControl* CreateMXReaderControl(IUnknown* outer, DWORD context);
};
class CSAXXMLReader30Class {
  XMLWRAP_READER_FACTORY_BASE(CSAXXMLReader30Class)
  static IMXReaderControl* CreateMXReaderControl(IUnknown* outer, DWORD context);
};
class CSAXXMLReader40Class {
  // This version has no CreateMXReaderControl, so code that asks this class for one does not
  // compile.
  XMLWRAP_READER_FACTORY_BASE(CSAXXMLReader40Class)
};

// The eleven functions are eleven ways to ask for a new writer: five SAX handlers, their five
// VBSAX counterparts and the writer interface itself. Two calls give two unrelated writers. To
// feed a parser's events into a writer and read its output, create it once and query that object
// for the handlers.
#define XMLWRAP_WRITER_FACTORY(Cls)                                                          \
  class Cls {                                                                                \
    XMLWRAP_FACTORY_COMMON(Cls)                                                              \
    static ISAXContentHandler* CreateSAXContentHandler(IUnknown* outer, DWORD context);      \
    static ISAXDeclHandler* CreateSAXDeclHandler(IUnknown* outer, DWORD context);            \
    static ISAXDTDHandler* CreateSAXDTDHandler(IUnknown* outer, DWORD context);              \
    static ISAXErrorHandler* CreateSAXErrorHandler(IUnknown* outer, DWORD context);          \
    static ISAXLexicalHandler* CreateSAXLexicalHandler(IUnknown* outer, DWORD context);      \
    static IVBSAXContentHandler* CreateVBSAXContentHandler(IUnknown* outer, DWORD context);  \
    static IVBSAXDeclHandler* CreateVBSAXDeclHandler(IUnknown* outer, DWORD context);        \
    static IVBSAXDTDHandler* CreateVBSAXDTDHandler(IUnknown* outer, DWORD context);          \
    static IVBSAXErrorHandler* CreateVBSAXErrorHandler(IUnknown* outer, DWORD context);      \
    static IVBSAXLexicalHandler* CreateVBSAXLexicalHandler(IUnknown* outer, DWORD context);  \
    static CMXWriter CreateMXWriter(IUnknown* outer, DWORD context);                         \
  };
XMLWRAP_WRITER_FACTORY(CMXXMLWriterClass)
XMLWRAP_WRITER_FACTORY(CMXXMLWriter30Class)
XMLWRAP_WRITER_FACTORY(CMXXMLWriter40Class)

#define XMLWRAP_ATTR_FACTORY(Cls)                                                     \
  class Cls {                                                                         \
    XMLWRAP_FACTORY_COMMON(Cls)                                                       \
    static ISAXAttributes* CreateSAXAttributes(IUnknown* outer, DWORD context);       \
    static CMXAttributes CreateMXAttributes(IUnknown* outer, DWORD context);          \
    static CVBSAXAttributes CreateVBSAXAttributes(IUnknown* outer, DWORD context);    \
  };
XMLWRAP_ATTR_FACTORY(CSAXAttributesClass)
XMLWRAP_ATTR_FACTORY(CSAXAttributes30Class)
XMLWRAP_ATTR_FACTORY(CSAXAttributes40Class)
