// Schema cache and XSL objects of the library, on libxml2 and libxslt.
#pragma once
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <string>
#include <vector>

#include "xmlwrap/XmlDomObjects.h"

namespace xmlwrap_impl {

class XmlSchemaCollectionObj : public RefCounted<IXMLDOMSchemaCollection2> {
 public:
  XmlSchemaCollectionObj() = default;
  ~XmlSchemaCollectionObj() override;
  static XmlSchemaCollectionObj* From(IUnknown* p);
  // Records a namespace without a schema (the namespaces of a document).
  void AddNamespaceOnly(const std::string& uri);
  // Validates a tree against the schema of its root's namespace: S_OK valid,
  // S_FALSE invalid or no schema (info says why).
  HRESULT ValidateDoc(xmlDocPtr doc, const std::string& ns, ParseErrorInfo* info);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT add(const std::string& uri, _variant_t schema) override;
  HRESULT get(const std::string& uri, IXMLDOMNode** schema) override;
  HRESULT remove(const std::string& uri) override;
  HRESULT get_length(long* length) override;
  HRESULT get_namespaceURI(long index, std::string* uri) override;
  HRESULT addCollection(IXMLDOMSchemaCollection* other) override;
  HRESULT get__newEnum(IUnknown** e) override;
  HRESULT validate() override;
  HRESULT put_validateOnLoad(VARIANT_BOOL v) override;
  HRESULT get_validateOnLoad(VARIANT_BOOL* v) override;
  HRESULT getSchema(const std::string& uri, ISchema** schema) override;
  HRESULT getDeclaration(IXMLDOMNode* node, ISchemaItem** item) override;

 private:
  struct Entry {
    std::string uri;
    XmlNodeObj* doc = nullptr;        // counted; the schema document
    xmlDocPtr parsedFrom = nullptr;   // copy the compiled schema refers to
    xmlSchemaPtr schema = nullptr;
  };
  void Free(Entry& e);
  std::vector<Entry> m_entries;
  bool m_readOnly = false;
  bool m_validateOnLoad = true;
};

class XslProcessorObj;

class XslTemplateObj : public RefCounted<IXSLTemplate> {
 public:
  ~XslTemplateObj() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT putref_stylesheet(IXMLDOMNode* stylesheet) override;
  HRESULT get_stylesheet(IXMLDOMNode** stylesheet) override;
  HRESULT createProcessor(IXSLProcessor** processor) override;

 private:
  IXMLDOMNode* m_stylesheet = nullptr;  // counted
};

class XslProcessorObj : public RefCounted<IXSLProcessor> {
 public:
  XslProcessorObj(XslTemplateObj* owner, IXMLDOMNode* stylesheet);
  ~XslProcessorObj() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT put_input(_variant_t input) override;
  HRESULT get_input(_variant_t* input) override;
  HRESULT get_ownerTemplate(IXSLTemplate** owner) override;
  HRESULT setStartMode(const std::string& mode, const std::string& uri) override;
  HRESULT get_startMode(std::string* mode) override;
  HRESULT get_startModeURI(std::string* uri) override;
  HRESULT put_output(_variant_t output) override;
  HRESULT get_output(_variant_t* output) override;
  HRESULT transform(VARIANT_BOOL* done) override;
  HRESULT reset() override;
  HRESULT get_readyState(long* state) override;
  HRESULT addParameter(const std::string& baseName, _variant_t value, const std::string& uri) override;
  HRESULT addObject(IDispatch* object, const std::string& uri) override;
  HRESULT get_stylesheet(IXMLDOMNode** stylesheet) override;

 private:
  XslTemplateObj* m_owner;      // counted
  IXMLDOMNode* m_stylesheet;    // counted
  _variant_t m_input, m_output;
  std::string m_mode, m_modeUri;
  std::vector<std::pair<std::string, _variant_t>> m_params;
  long m_readyState = 0;
};

// Applies a style sheet (a document or element node) to a node; the
// serialised result in *text. Files and network stay out of reach.
HRESULT XslApply(XmlNodeObj* input, XmlNodeObj* stylesheet,
                 const std::vector<std::pair<std::string, _variant_t>>& params, const std::string& mode,
                 std::string* text);

}  // namespace xmlwrap_impl
