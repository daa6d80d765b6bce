/*
 * Puts libxml2 schema validation and libxslt transformation behind COM-style interfaces. Schemas
 * are compiled when added and kept by namespace, and ValidateDoc later picks the one to check a
 * tree with. For transformations, a template holds a style sheet that has passed a trial compile,
 * and createProcessor makes a processor that shares it. The processor gathers input, parameters
 * and mode until transform hands them to XslApply, which compiles a fresh copy of the style sheet
 * on each run.
 */
#include "xmlwrap/XmlSchemaObjects.h"

#include <libxml/parser.h>
#include <libxml/schemasInternals.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

#include <cstdio>
#include <sstream>

namespace xmlwrap_impl {

namespace {
// Installed as a handler so that libxml2 does not print its messages to stderr.
void SilentStructured(void*, xmlErrorPtr) {}
void SilentGeneric(void*, const char*, ...) {}

// Holds its own copy of one error, because the record libxml2 passes to a callback is not the
// callback's to keep.
struct FirstError {
  bool set = false;
  xmlError copy{};
  ~FirstError() {
    if (set) xmlResetError(&copy);
  }
};
// Warnings rank below XML_ERR_ERROR and are passed over. Once set is true later errors are
// dropped, so the earliest one is reported.
void CaptureFirst(void* ctx, xmlErrorPtr e) {
  auto* f = static_cast<FirstError*>(ctx);
  if (!f->set && e && e->level >= XML_ERR_ERROR) {
    xmlCopyError(e, &f->copy);
    f->set = true;
  }
}
}  // namespace

XmlSchemaCollectionObj::~XmlSchemaCollectionObj() {
  for (auto& e : m_entries) Free(e);
}

// The compiled schema goes first because it refers to the tree in parsedFrom. The reset leaves
// null pointers, so a second Free does nothing.
void XmlSchemaCollectionObj::Free(Entry& e) {
  if (e.schema) xmlSchemaFree(e.schema);
  if (e.parsedFrom) xmlFreeDoc(e.parsedFrom);
  if (e.doc) e.doc->Release();
  e = Entry();
}

XmlSchemaCollectionObj* XmlSchemaCollectionObj::From(IUnknown* p) {
  return p ? dynamic_cast<XmlSchemaCollectionObj*>(p) : nullptr;
}

// From the first call on, add, remove and addCollection answer E_ACCESSDENIED, while this method
// can still append. The entry has no doc or schema, so get reports S_FALSE for it and ValidateDoc
// skips it.
void XmlSchemaCollectionObj::AddNamespaceOnly(const std::string& uri) {
  Entry e;
  e.uri = uri;
  m_entries.push_back(e);
  m_readOnly = true;
}

HRESULT XmlSchemaCollectionObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IXMLDOMSchemaCollection || riid == IID_IXMLDOMSchemaCollection2) {
    *ppv = static_cast<IXMLDOMSchemaCollection2*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT XmlSchemaCollectionObj::add(const std::string& uri, _variant_t schema) {
  if (m_readOnly) return E_ACCESSDENIED;
  if (schema.vt == VT_NULL || schema.vt == VT_EMPTY) return remove(uri);
  XmlNodeObj* doc = nullptr;
  if (schema.vt == VT_BSTR) {
    doc = XmlNodeObj::NewDocument();
    // The load must be finished on return, or ok would be read before the outcome is known.
    doc->put_async(VARIANT_FALSE);
    VARIANT_BOOL ok = 0;
    HRESULT hr = doc->load(schema, &ok);
    if (FAILED(hr) || !ok) {
      doc->Release();
      return FAILED(hr) ? hr : E_FAIL;
    }
  } else if (schema.vt == VT_UNKNOWN || schema.vt == VT_DISPATCH) {
    XmlNodeObj* given = XmlNodeObj::From(schema.punkVal);
    if (!given || !given->IsDocument()) return E_INVALIDARG;
    // Either branch leaves doc with one reference that belongs to the entry and is released by
    // Free.
    given->AddRef();
    doc = given;
  } else {
    return E_INVALIDARG;
  }
  EnsureXmlInit();
  Entry e;
  e.uri = uri;
  e.doc = doc;
  // Compiling from a private copy keeps later edits of the caller's document away from the tree
  // the schema refers to.
  e.parsedFrom = xmlCopyDoc(doc->Data()->doc, 1);
  xmlSchemaParserCtxtPtr pc = e.parsedFrom ? xmlSchemaNewDocParserCtxt(e.parsedFrom) : nullptr;
  if (pc) {
    xmlSchemaSetParserStructuredErrors(pc, SilentStructured, nullptr);
    e.schema = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
  }
  if (!e.schema) {
    Free(e);
    return E_FAIL;
  }
  // The schema's target namespace must be the one it is added under.
  std::string target = e.schema->targetNamespace ? reinterpret_cast<const char*>(e.schema->targetNamespace) : "";
  if (target != uri) {
    Free(e);
    return E_FAIL;
  }
  // Done only now, so a schema refused above leaves the earlier one for this namespace in place.
  remove(uri);
  // This copies raw pointers. The stored entry is the owner from here on; the local one has no
  // destructor and so frees nothing.
  m_entries.push_back(e);
  return S_OK;
}

HRESULT XmlSchemaCollectionObj::get(const std::string& uri, IXMLDOMNode** schema) {
  for (auto& e : m_entries)
    if (e.uri == uri) {
      if (!e.doc) break;
      e.doc->AddRef();
      *schema = e.doc;
      return S_OK;
    }
  *schema = nullptr;
  return S_FALSE;
}

// An unknown namespace is no error. The loop has to end after erase, which invalidates the
// iterator, and one match is enough because add keeps a single entry per namespace.
HRESULT XmlSchemaCollectionObj::remove(const std::string& uri) {
  if (m_readOnly) return E_ACCESSDENIED;
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    if (it->uri == uri) {
      Free(*it);
      m_entries.erase(it);
      return S_OK;
    }
  return S_OK;
}

HRESULT XmlSchemaCollectionObj::get_length(long* length) {
  *length = static_cast<long>(m_entries.size());
  return S_OK;
}

// Indexes start at 0 and follow the order of adding. Replacing a schema moves it to the end: after
// adding a, b and then a again, b is at 0 and a at 1.
HRESULT XmlSchemaCollectionObj::get_namespaceURI(long index, std::string* uri) {
  if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return E_INVALIDARG;
  *uri = m_entries[index].uri;
  return S_OK;
}

// Schema documents are compiled again through add, which replaces entries of the same namespace.
// The first failure ends the loop, and what was added before it stays.
HRESULT XmlSchemaCollectionObj::addCollection(IXMLDOMSchemaCollection* other) {
  auto* o = From(other);
  if (!o) return E_INVALIDARG;
  if (m_readOnly) return E_ACCESSDENIED;
  // Without this, add would erase and append entries in the very vector the loop is walking.
  if (o == this) return S_OK;
  for (auto& e : o->m_entries) {
    if (!e.doc) continue;
    HRESULT hr = add(e.uri, _variant_t(static_cast<IXMLDOMNode*>(e.doc)));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT XmlSchemaCollectionObj::get__newEnum(IUnknown** e) {
  // The collection enumerates its namespaces itself.
  AddRef();
  *e = this;
  return S_OK;
}

HRESULT XmlSchemaCollectionObj::validate() {
  for (auto& e : m_entries)
    if (e.doc && !e.schema) return E_FAIL;
  return S_OK;
}
HRESULT XmlSchemaCollectionObj::put_validateOnLoad(VARIANT_BOOL v) {
  m_validateOnLoad = v != 0;
  return S_OK;
}
HRESULT XmlSchemaCollectionObj::get_validateOnLoad(VARIANT_BOOL* v) {
  *v = m_validateOnLoad ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
// The schema object model is not offered.
HRESULT XmlSchemaCollectionObj::getSchema(const std::string&, ISchema** schema) {
  *schema = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlSchemaCollectionObj::getDeclaration(IXMLDOMNode*, ISchemaItem** item) {
  *item = nullptr;
  return E_NOTIMPL;
}

// Info is filled only along with S_FALSE. The E_ codes mean that the check itself could not be
// carried out.
HRESULT XmlSchemaCollectionObj::ValidateDoc(xmlDocPtr doc, const std::string& ns, ParseErrorInfo* info) {
  for (auto& e : m_entries) {
    if (e.uri != ns || !e.schema) continue;
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(e.schema);
    if (!vc) return E_OUTOFMEMORY;
    FirstError first;
    xmlSchemaSetValidStructuredErrors(vc, CaptureFirst, &first);
    int r = xmlSchemaValidateDoc(vc, doc);
    xmlSchemaFreeValidCtxt(vc);
    // xmlSchemaValidateDoc gives 0 for a valid tree, a positive error code for an invalid one and
    // a negative value for an internal failure.
    if (r < 0) return E_FAIL;
    if (r == 0) return S_OK;
    *info = ErrorInfoFrom(first.set ? &first.copy : nullptr, std::string(), std::string());
    if (first.set) {
      info->line = first.copy.line;
      info->linepos = 0;
    }
    return S_FALSE;
  }
  info->code = static_cast<long>(0xC00CE224u);
  info->reason = "No schema is known for the namespace '" + ns + "'.";
  return S_FALSE;
}

// ---------------------------------------------------------------------------

HRESULT XslApply(XmlNodeObj* input, XmlNodeObj* stylesheet,
                 const std::vector<std::pair<std::string, _variant_t>>& params, const std::string& mode,
                 std::string* text) {
  EnsureXmlInit();
  xmlDocPtr styleDoc = nullptr;
  if (stylesheet->Node()->type == XML_DOCUMENT_NODE) {
    // Compiling takes over the tree and may alter it, so it gets a copy and the caller's nodes
    // stay as they are.
    styleDoc = xmlCopyDoc(stylesheet->Data()->doc, 1);
  } else if (stylesheet->Node()->type == XML_ELEMENT_NODE) {
    styleDoc = xmlNewDoc(BAD_CAST "1.0");
    xmlDocSetRootElement(styleDoc, xmlDocCopyNode(stylesheet->Node(), styleDoc, 1));
  } else {
    return E_INVALIDARG;
  }
  if (!styleDoc) return E_OUTOFMEMORY;
  xsltStylesheetPtr style = xsltParseStylesheetDoc(styleDoc);
  // The tree belongs to the style sheet only when one is returned. Freeing style then frees
  // styleDoc too, while after a null result styleDoc must be freed here; doing both would free it
  // twice.
  if (!style || style->errors) {
    if (style) xsltFreeStylesheet(style);
    else xmlFreeDoc(styleDoc);
    return E_FAIL;
  }
  xmlDocPtr in = nullptr;
  // A document is transformed in place and stays the caller's. Another kind of node is copied into
  // a temporary document, which is freed after the run.
  bool ownInput = false;
  if (input->Node()->type == XML_DOCUMENT_NODE) {
    in = input->Data()->doc;
  } else {
    in = xmlNewDoc(BAD_CAST "1.0");
    xmlDocSetRootElement(in, xmlDocCopyNode(input->Node(), in, 1));
    ownInput = true;
  }
  xsltTransformContextPtr tctx = xsltNewTransformContext(style, in);
  xsltSecurityPrefsPtr sec = xsltNewSecurityPrefs();
  for (auto pref : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                    XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
    xsltSetSecurityPrefs(sec, pref, xsltSecurityForbid);
  // The context keeps a pointer to the preferences, so they are freed after it.
  xsltSetCtxtSecurityPrefs(sec, tctx);
  xsltSetTransformErrorFunc(tctx, nullptr, SilentGeneric);
  // Quoting hands over each value as a plain string, not as an XPath expression to evaluate: the
  // number 2.5 arrives as the text 2.5.
  for (const auto& p : params) {
    std::string v;
    if (p.second.vt == VT_BSTR) v = p.second.bstrVal;
    else if (p.second.vt == VT_I4) v = std::to_string(p.second.lVal);
    else if (p.second.vt == VT_R8) { std::ostringstream o; o << p.second.dblVal; v = o.str(); }
    else if (p.second.vt == VT_BOOL) v = p.second.boolVal ? "true" : "false";
    xsltQuoteOneUserParam(tctx, reinterpret_cast<const xmlChar*>(p.first.c_str()),
                          reinterpret_cast<const xmlChar*>(v.c_str()));
  }
  // libxslt compares mode names by pointer, so the name must be the dictionary's own copy.
  if (!mode.empty()) tctx->mode = xmlDictLookup(tctx->dict, reinterpret_cast<const xmlChar*>(mode.c_str()), -1);
  xmlDocPtr res = xsltApplyStylesheetUser(style, in, nullptr, nullptr, nullptr, tctx);
  // Read before the context is freed. A run stopped by the style sheet itself can still return a
  // tree, so a non-null result alone does not prove success.
  bool failed = !res || tctx->state != XSLT_STATE_OK;
  xsltFreeTransformContext(tctx);
  xsltFreeSecurityPrefs(sec);
  if (ownInput) xmlFreeDoc(in);
  HRESULT hr = S_OK;
  if (failed) {
    hr = E_FAIL;
  } else {
    xmlChar* out = nullptr;
    int len = 0;
    // Serialising follows the output settings of the style sheet, so style has to live until after
    // this call.
    xsltSaveResultToString(&out, &len, res, style);
    *text = out ? std::string(reinterpret_cast<char*>(out), len) : std::string();
    if (out) xmlFree(out);
    // The result is text: the declaration that serialisation adds is dropped.
    if (text->rfind("<?xml", 0) == 0) {
      // With a declaration of 21 characters the closing mark is found at 19, so 19 + 2 = 21
      // characters go, and then one newline if it follows.
      size_t e = text->find("?>");
      if (e != std::string::npos) {
        text->erase(0, e + 2);
        if (!text->empty() && (*text)[0] == '\n') text->erase(0, 1);
      }
    }
  }
  if (res) xmlFreeDoc(res);
  xsltFreeStylesheet(style);
  return hr;
}

XslTemplateObj::~XslTemplateObj() {
  if (m_stylesheet) m_stylesheet->Release();
}
HRESULT XslTemplateObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IXSLTemplate) {
    *ppv = static_cast<IXSLTemplate*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
// Compiles a throwaway copy as a test and keeps only the node itself. On failure the previous
// style sheet stays set.
HRESULT XslTemplateObj::putref_stylesheet(IXMLDOMNode* stylesheet) {
  XmlNodeObj* s = XmlNodeObj::From(stylesheet);
  if (stylesheet && !s) return E_INVALIDARG;
  if (s) {
    // The style sheet must compile.
    std::string probe;
    xmlDocPtr d = nullptr;
    if (s->Node()->type == XML_DOCUMENT_NODE) d = xmlCopyDoc(s->Data()->doc, 1);
    else if (s->Node()->type == XML_ELEMENT_NODE) {
      d = xmlNewDoc(BAD_CAST "1.0");
      xmlDocSetRootElement(d, xmlDocCopyNode(s->Node(), d, 1));
    }
    if (!d) return E_INVALIDARG;
    EnsureXmlInit();
    xsltStylesheetPtr st = xsltParseStylesheetDoc(d);
    if (!st || st->errors) {
      if (st) xsltFreeStylesheet(st);
      else xmlFreeDoc(d);
      return E_FAIL;
    }
    xsltFreeStylesheet(st);
    // The new reference is taken before the old one is released, so setting the same node again
    // cannot destroy it.
    stylesheet->AddRef();
  }
  if (m_stylesheet) m_stylesheet->Release();
  m_stylesheet = stylesheet;
  return S_OK;
}
HRESULT XslTemplateObj::get_stylesheet(IXMLDOMNode** stylesheet) {
  if (m_stylesheet) m_stylesheet->AddRef();
  *stylesheet = m_stylesheet;
  return m_stylesheet ? S_OK : S_FALSE;
}
// The processor takes its own reference to the present style sheet, so a later putref_stylesheet
// on the template does not change it.
HRESULT XslTemplateObj::createProcessor(IXSLProcessor** processor) {
  if (!m_stylesheet) return E_FAIL;
  auto* p = new XslProcessorObj(this, m_stylesheet);
  p->AddRef();
  *processor = p;
  return S_OK;
}

XslProcessorObj::XslProcessorObj(XslTemplateObj* owner, IXMLDOMNode* stylesheet)
    : m_owner(owner), m_stylesheet(stylesheet) {
  m_owner->AddRef();
  m_stylesheet->AddRef();
}
XslProcessorObj::~XslProcessorObj() {
  m_stylesheet->Release();
  m_owner->Release();
}
HRESULT XslProcessorObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IXSLProcessor) {
    *ppv = static_cast<IXSLProcessor*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
HRESULT XslProcessorObj::put_input(_variant_t input) {
  if (!((input.vt == VT_UNKNOWN || input.vt == VT_DISPATCH) && XmlNodeObj::From(input.punkVal))) return E_INVALIDARG;
  m_input = input;
  m_readyState = 1;
  return S_OK;
}
HRESULT XslProcessorObj::get_input(_variant_t* input) {
  *input = m_input;
  return S_OK;
}
HRESULT XslProcessorObj::get_ownerTemplate(IXSLTemplate** owner) {
  m_owner->AddRef();
  *owner = m_owner;
  return S_OK;
}
HRESULT XslProcessorObj::setStartMode(const std::string& mode, const std::string& uri) {
  m_mode = mode;
  m_modeUri = uri;
  return S_OK;
}
HRESULT XslProcessorObj::get_startMode(std::string* mode) {
  *mode = m_mode;
  return S_OK;
}
HRESULT XslProcessorObj::get_startModeURI(std::string* uri) {
  *uri = m_modeUri;
  return S_OK;
}
// An object receives the parsed result; with an empty variant, transform stores the result as text
// instead.
HRESULT XslProcessorObj::put_output(_variant_t output) {
  if (output.vt != VT_EMPTY && !((output.vt == VT_UNKNOWN || output.vt == VT_DISPATCH) && XmlNodeObj::From(output.punkVal)))
    return E_INVALIDARG;
  m_output = output;
  return S_OK;
}
HRESULT XslProcessorObj::get_output(_variant_t* output) {
  *output = m_output;
  return S_OK;
}
// The state goes from 1 (input set) to 2 while running and to 3 at the end, also when XslApply
// fails.
HRESULT XslProcessorObj::transform(VARIANT_BOOL* done) {
  XmlNodeObj* in = (m_input.vt == VT_UNKNOWN || m_input.vt == VT_DISPATCH) ? XmlNodeObj::From(m_input.punkVal) : nullptr;
  if (!in) return E_FAIL;
  m_readyState = 2;
  std::string text;
  HRESULT hr = XslApply(in, XmlNodeObj::From(m_stylesheet), m_params, m_mode, &text);
  if (FAILED(hr)) {
    m_readyState = 3;
    return hr;
  }
  // put_output has checked the object already. The result must be well-formed XML here, as it is
  // parsed into that node.
  if (m_output.vt == VT_UNKNOWN || m_output.vt == VT_DISPATCH) {
    XmlNodeObj* out = XmlNodeObj::From(m_output.punkVal);
    VARIANT_BOOL ok = 0;
    hr = out->loadXML(text, &ok);
    if (FAILED(hr) || !ok) return FAILED(hr) ? hr : E_FAIL;
  } else {
    m_output = _variant_t::FromUtf8(text);
  }
  m_readyState = 3;
  *done = VARIANT_TRUE;
  return S_OK;
}
// Clears only a text result. The input, parameters, mode and an output object are kept for the
// next run.
HRESULT XslProcessorObj::reset() {
  m_readyState = m_input.vt == VT_EMPTY ? 0 : 1;
  if (m_output.vt == VT_BSTR) m_output.Clear();
  return S_OK;
}
HRESULT XslProcessorObj::get_readyState(long* state) {
  *state = m_readyState;
  return S_OK;
}
// A repeated name replaces the earlier value. The accepted types are those XslApply can turn into
// text.
HRESULT XslProcessorObj::addParameter(const std::string& baseName, _variant_t value, const std::string&) {
  if (baseName.empty()) return E_INVALIDARG;
  if (value.vt != VT_BSTR && value.vt != VT_I4 && value.vt != VT_R8 && value.vt != VT_BOOL) return E_INVALIDARG;
  for (auto& p : m_params)
    if (p.first == baseName) {
      p.second = value;
      return S_OK;
    }
  m_params.emplace_back(baseName, value);
  return S_OK;
}
// Extension objects are not offered: the transformations run no outside code.
HRESULT XslProcessorObj::addObject(IDispatch*, const std::string&) { return E_NOTIMPL; }
HRESULT XslProcessorObj::get_stylesheet(IXMLDOMNode** stylesheet) {
  m_stylesheet->AddRef();
  *stylesheet = m_stylesheet;
  return S_OK;
}

}  // namespace xmlwrap_impl
