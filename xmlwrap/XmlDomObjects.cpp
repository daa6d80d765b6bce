/*
 * Implements the XML DOM interfaces on top of libxml2 trees: parsing, XPath selection, editing,
 * serialising and saving. One class stands for all node kinds and answers only the interfaces that
 * fit the libxml2 type behind it. The nodes of a document share one data block, which owns the
 * tree, maps nodes to their live objects and keeps nodes taken out of the tree until the block
 * itself goes. Structural edits mark the block as changed, and lists and maps use its generation
 * number to tell whether their cached items still hold. Loading swaps in a new block, while
 * objects made earlier keep the old one alive.
 */
#include "xmlwrap/XmlDomObjects.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxml/xmlschemas.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/atomicfile.h"
#include "xmlwrap/XmlSchemaObjects.h"

namespace xmlwrap_impl {

namespace {

// The pointer borrows the string's own buffer, so it is good only while the string lives
// unchanged. A temporary may be passed only to a call that is finished with the text, or has
// copied it, when it returns.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
// libxml2 uses null for an absent prefix, URI or content; here that becomes an empty string.
std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }
// Copies a string that libxml2 allocated for the caller and then frees it. Use it on results such
// as that of xmlNodeGetContent, not on a node's own name or content, which the tree still owns.
std::string Take(xmlChar* s) {
  std::string r = S(s);
  if (s) xmlFree(s);
  return r;
}

// Every external resource is refused: no file, no network.
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void SilentStructured(void*, xmlErrorPtr) {}

// Keeps the first error of a parse: later ones follow from it.
struct FirstParseError {
  bool set = false;
  xmlError copy{};
  ~FirstParseError() {
    // xmlCopyError duplicates the message strings into copy, so they have to be freed here, but
    // only if a copy was made.
    if (set) xmlResetError(&copy);
  }
};
void CaptureFirstParseError(void* ctx, xmlErrorPtr e) {
  // libxml2 passes the parser context itself as the handler's data, and Parse leaves the address
  // of its FirstParseError in _private. Warnings lie below XML_ERR_ERROR and are passed over, so
  // they cannot take the place of the first real error.
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto* first = ctxt ? static_cast<FirstParseError*>(ctxt->_private) : nullptr;
  if (first && !first->set && e && e->level >= XML_ERR_ERROR) {
    xmlCopyError(e, &first->copy);
    first->set = true;
  }
}

// The encoding that an XML declaration at the start of a text names.
std::string DeclaredEncoding(const std::string& text) {
  if (text.rfind("<?xml", 0) != 0) return {};
  size_t end = text.find("?>");
  if (end == std::string::npos) return {};
  // Only the text before "?>" is searched, so the word "encoding" further down in the document is
  // not taken for a declaration.
  std::string decl = text.substr(0, end);
  size_t p = decl.find("encoding");
  if (p == std::string::npos) return {};
  p = decl.find_first_of("\"'", p);
  if (p == std::string::npos) return {};
  // The value ends at the same quote character that opened it. From encoding='ISO-8859-1' this
  // yields ISO-8859-1; a missing closing quote yields an empty string.
  size_t q = decl.find(decl[p], p + 1);
  if (q == std::string::npos) return {};
  return decl.substr(p + 1, q - p - 1);
}
void SilentGeneric(void*, const char*, ...) {}

// Decodes UTF-8 into code points, so that character offsets can index the text directly. The lead
// byte gives the length and the first bits, and each following byte adds six: E2 82 AC starts as
// 2, becomes 0x82 and ends as 0x20AC. A sequence cut off by the end of the string is decoded from
// the bytes that are there.
std::u32string ToU32(const std::string& s) {
  std::u32string r;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t c;
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    r += c;
    i += len;
  }
  return r;
}
// The reverse of ToU32. 0x20AC falls in the three-byte range and becomes 0xE0 | 2, 0x80 | 0x02 and
// 0x80 | 0x2C, which is E2 82 AC.
std::string FromU32(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0x800) { out += static_cast<char>(0xC0 | (c >> 6)); out += static_cast<char>(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// libxml2 keeps the local name in the node and the prefix in its namespace record, so the two are
// joined here: prefix "p" and name "x" give "p:x". The type is tested before ns is read because
// other node structures, a DTD for example, have no such field in that place.
std::string QName(xmlNodePtr n) {
  std::string name = S(n->name);
  if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns && n->ns->prefix)
    return S(n->ns->prefix) + ":" + name;
  return name;
}

// QName(n) == name, without making the name.
bool QNameIs(xmlNodePtr n, const std::string& name) {
  const char* local = n->name ? reinterpret_cast<const char*>(n->name) : "";
  if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns && n->ns->prefix) {
    const char* prefix = reinterpret_cast<const char*>(n->ns->prefix);
    const size_t p = std::strlen(prefix);
    // For "p:x" with prefix "p", p is 1: the first character, the colon at index 1 and the rest
    // "x" are compared in turn. The size test comes first so that name[p] is a character of the
    // string.
    return name.size() > p && name.compare(0, p, prefix) == 0 && name[p] == ':' && name.compare(p + 1, std::string::npos, local) == 0;
  }
  return name == local;
}

bool IsChildKind(xmlNodePtr c) {
  switch (c->type) {
    case XML_ELEMENT_NODE: case XML_TEXT_NODE: case XML_CDATA_SECTION_NODE: case XML_ENTITY_REF_NODE:
    case XML_PI_NODE: case XML_COMMENT_NODE: case XML_DTD_NODE: case XML_DOCUMENT_TYPE_NODE:
      return true;
    // Declarations inside a DTD, among others, are linked as children by libxml2 but do not show
    // up in child lists or sibling walks. Entity declarations are reached through the map of a
    // document type.
    default:
      return false;
  }
}

// Gathers the DOM children of a node as a snapshot, which later edits do not update. Kinds that
// cannot have children give an empty list even when libxml2 uses their children field: for an
// entity reference it points to the entity's declaration. The cost grows with the number of
// children, also for callers that want only the first or last.
std::vector<xmlNodePtr> ChildrenOf(xmlNodePtr n) {
  std::vector<xmlNodePtr> r;
  if (!n) return r;
  switch (n->type) {
    case XML_ELEMENT_NODE: case XML_DOCUMENT_NODE: case XML_DOCUMENT_FRAG_NODE: case XML_ATTRIBUTE_NODE:
      break;
    default:
      return r;
  }
  for (xmlNodePtr c = n->children; c; c = c->next)
    if (IsChildKind(c)) r.push_back(c);
  return r;
}

}  // namespace

// Must run on a thread before it does other libxml2 work; NewDocument, EvalXPath and Parse call it
// themselves. The call_once part makes the process-wide settings, among them the external entity
// loader. The rest runs once on each thread, and repeated calls cost only the two checks.
void EnsureXmlInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternal);
    xsltInit();
  });
  // Error handlers are per thread in libxml2.
  thread_local bool silenced = false;
  if (!silenced) {
    xmlSetStructuredErrorFunc(nullptr, SilentStructured);
    xmlSetGenericErrorFunc(nullptr, SilentGeneric);
    xsltSetGenericErrorFunc(nullptr, SilentGeneric);
    silenced = true;
  }
}

// One counter serves all documents, so two data blocks do not get the same number. A cache that
// compares a node's address together with the generation is therefore not fooled when a new tree
// reuses the address of an old one. The first number handed out is 1.
uint64_t XmlDocData::NextGeneration() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

XmlDocData::~XmlDocData() {
  // Nodes outside the tree are freed before the document, since xmlFreeNode consults the
  // document's string dictionary through the node. Code that links a node back into the tree takes
  // it off this set, because the tree then frees it.
  for (xmlNodePtr n : orphans) {
    if (n->parent == nullptr) xmlFreeNode(n);
  }
  if (doc) xmlFreeDoc(doc);
}

std::string NodeText(xmlNodePtr n) {
  if (!n) return {};
  switch (n->type) {
    case XML_DOCUMENT_NODE: {
      std::string r;
      // Only the document element contributes, so comments and processing instructions beside it
      // do not show up in the text.
      for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) r += NodeText(c);
      return r;
    }
    case XML_DTD_NODE:
    case XML_NOTATION_NODE:
      return {};
    default:
      // An element or attribute that holds one text node, as a parameter
      // and its name do, is read in place; anything else is gathered.
      if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->children && !n->children->next &&
          n->children->type == XML_TEXT_NODE)
        return S(n->children->content);
      // xmlNodeGetContent gathers the text of the whole subtree into a string that the caller must
      // free, hence Take.
      return Take(xmlNodeGetContent(n));
  }
}

ParseErrorInfo ErrorInfoFrom(const xmlError* e, const std::string& source, const std::string& url) {
  ParseErrorInfo info;
  info.url = url;
  if (!e || e->code == 0) {
    info.code = static_cast<long>(0xC00CE558u);  // not well-formed, reason unknown
    info.reason = "The document could not be parsed.";
    return info;
  }
  // The base value is joined with the low ten bits of libxml2's error code: code 76, which is
  // 0x4C, becomes 0xC00CE04C.
  info.code = static_cast<long>(0xC00CE000u | (static_cast<unsigned>(e->code) & 0x3FFu));
  // libxml2 ends its messages with a newline, which the loop below strips.
  info.reason = e->message ? e->message : "";
  while (!info.reason.empty() && (info.reason.back() == '\n' || info.reason.back() == '\r')) info.reason.pop_back();
  info.line = e->line;
  info.linepos = e->int2;
  // The source line and the offset of the failure in the text.
  long line = 1;
  size_t start = 0;
  // Counts newlines up to the reported line, leaving start at that line's first byte. Lines count
  // from 1. If the text ends before that line is reached, srcText and filepos keep their defaults.
  for (size_t i = 0; i < source.size() && line < e->line; ++i) {
    if (source[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  if (line == e->line && e->line > 0) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    info.srcText = source.substr(start, end - start);
    if (!info.srcText.empty() && info.srcText.back() == '\r') info.srcText.pop_back();
    info.filepos = static_cast<long>(start) + (e->int2 > 0 ? e->int2 - 1 : 0);
  }
  return info;
}

namespace {

// A path of plain element names ("A/B", "/A/B" or "//A/B": no axes,
// predicates, prefixes or wildcards), as files are read with, split into its
// steps. False for anything else, which the XPath engine evaluates.
bool SplitPlainPath(const std::string& expr, bool& absolute, bool& anywhere, std::vector<std::string>& steps) {
  absolute = anywhere = false;
  size_t p = 0;
  // For "//A/B" both flags are set and the steps are A and B; for "/A/B" only absolute is set; for
  // "A/B" neither, which makes the path relative to the context node.
  if (expr.compare(0, 2, "//") == 0) {
    absolute = anywhere = true;
    p = 2;
  } else if (expr.compare(0, 1, "/") == 0) {
    absolute = true;
    p = 1;
  }
  for (;;) {
    const size_t start = p;
    while (p < expr.size() && expr[p] != '/') {
      const unsigned char c = static_cast<unsigned char>(expr[p]);
      // A digit, "-" or "." may continue a name but not start one, so "." and ".." are left to the
      // engine, as are "*", "@", ":" and brackets.
      const bool first = p == start;
      // ASCII names only; anything else goes to the engine.
      if (!(std::isalpha(c) || c == '_' || (!first && (std::isdigit(c) || c == '-' || c == '.')))) return false;
      ++p;
    }
    // An empty step ends the attempt: this covers an empty expression, "/" alone, a trailing "/"
    // and the second slash in "A//B". Steps gathered so far may stay in the vector, so callers
    // must not use it after false.
    if (p == start) return false;
    steps.emplace_back(expr, start, p - start);
    if (p == expr.size()) return true;
    ++p;  // one "/"; "//" inside the path is left to the engine
  }
}

// In XPath 1.0 a name without a prefix matches only elements in no namespace, hence the test on
// ns. Null and nodes that are not elements are accepted as arguments and do not match.
bool IsPlainElement(xmlNodePtr n, const std::string& name) {
  return n && n->type == XML_ELEMENT_NODE && !n->ns && name == reinterpret_cast<const char*>(n->name);
}

// Node kinds whose children the walk below takes as XPath does; the engine
// keeps the others (entity references and the like).
bool WalkableKind(xmlNodePtr n) {
  switch (n->type) {
    case XML_ELEMENT_NODE: case XML_TEXT_NODE: case XML_CDATA_SECTION_NODE: case XML_COMMENT_NODE:
    case XML_PI_NODE: case XML_DTD_NODE:
      return true;
    default:
      return false;
  }
}

// Evaluates a plain path without the XPath engine; false when the tree holds
// a node kind that only the engine treats right.
bool EvalPlainPath(xmlNodePtr context, xmlDocPtr doc, bool absolute, bool anywhere,
                   const std::vector<std::string>& steps, bool firstOnly, std::vector<xmlNodePtr>* out) {
  std::vector<xmlNodePtr> found;
  if (anywhere) {
    // Every element in document order whose own name and its parents' names
    // end the path.
    xmlNodePtr root = reinterpret_cast<xmlNodePtr>(doc);
    xmlNodePtr n = root->children;
    while (n) {
      if (!WalkableKind(n)) return false;
      if (n->type == XML_ELEMENT_NODE) {
        xmlNodePtr at = n;
        bool match = true;
        // Compares the steps from last to first while climbing from the candidate: for "//A/B" the
        // element must be a B and its parent an A. When the climb reaches the document node with
        // steps left, IsPlainElement says no, so the walk does not run off the top.
        for (size_t i = steps.size(); i-- > 0;) {
          if (!IsPlainElement(at, steps[i])) {
            match = false;
            break;
          }
          at = at->parent;
        }
        if (match) {
          found.push_back(n);
          if (firstOnly) break;  // the first in document order
        }
        // Only elements are entered. Children of other kinds, such as the declarations in a DTD,
        // are not visited and so cannot make the walk give up.
        if (n->children) {
          n = n->children;
          continue;
        }
      }
      // With no child to enter, climb until some ancestor has a next sibling. Arriving back at the
      // document node means that the whole tree has been seen, and null ends the outer loop.
      while (n && !n->next) {
        n = n->parent;
        if (n == root) n = nullptr;
      }
      if (n) n = n->next;
    }
  } else {
    xmlNodePtr start = absolute ? reinterpret_cast<xmlNodePtr>(doc) : context;
    // A relative path from another kind of node, an attribute for example, is left to the engine.
    if (!start || (start->type != XML_ELEMENT_NODE && start->type != XML_DOCUMENT_NODE)) return false;
    std::vector<xmlNodePtr> level{start};
    // level holds the matches for the steps so far, beginning with the start node, and each step
    // replaces them by their matching children. The nodes of one level have the same depth, so
    // none contains another, and the result is in document order without duplicates.
    for (const std::string& step : steps) {
      found.clear();
      for (xmlNodePtr parent : level)
        for (xmlNodePtr c = parent->children; c; c = c->next) {
          if (!WalkableKind(c)) return false;
          if (IsPlainElement(c, step)) found.push_back(c);
        }
      level.swap(found);
    }
    found.swap(level);
  }
  // Results are handed over only here. A return of false leaves out untouched, so the engine can
  // then fill it from the beginning.
  out->insert(out->end(), found.begin(), found.end());
  return true;
}

}  // namespace

// Tries the plain walk first and falls back to libxml2's XPath engine if the path is not plain or
// the tree holds a node kind the walk does not take. firstOnly is a hint that permits an early
// stop: more than one node can still come back, and callers use the first. Results are appended to
// out and are raw pointers without a reference.
HRESULT EvalXPath(XmlNodeObj* context, const std::string& expr, std::vector<xmlNodePtr>* out, bool firstOnly) {
  EnsureXmlInit();
  {
    bool absolute = false, anywhere = false;
    std::vector<std::string> steps;
    if (SplitPlainPath(expr, absolute, anywhere, steps) &&
        EvalPlainPath(context->Node(), context->Data()->doc, absolute, anywhere, steps, firstOnly, out))
      return S_OK;
  }
  xmlDocPtr doc = context->Data()->doc;
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
  if (!ctx) return E_OUTOFMEMORY;
  // Relative expressions start from this node; absolute ones start from the document whatever the
  // node is.
  ctx->node = context->Node();
  ctx->error = SilentStructured;
  // Prefixes named by the document's selection namespaces.
  std::string ns = context->SelectionNamespaces();
  size_t p = 0;
  // Reads declarations of the form xmlns:a='urn:x'. There p ends up at the "a" (6), eq at 7, and
  // the quote at 8 is searched for again from 9, which gives the URI between the two quotes. A
  // malformed declaration ends the scan, but the prefixes before it stay registered.
  while ((p = ns.find("xmlns:", p)) != std::string::npos) {
    p += 6;
    size_t eq = ns.find('=', p);
    if (eq == std::string::npos || eq + 1 >= ns.size()) break;
    std::string prefix = ns.substr(p, eq - p);
    char q = ns[eq + 1];
    size_t end = ns.find(q, eq + 2);
    if (end == std::string::npos) break;
    // The temporaries live until the call returns, and libxml2 copies both strings, so nothing
    // needs to be kept for the evaluation.
    xmlXPathRegisterNs(ctx, X(prefix), X(ns.substr(eq + 2, end - eq - 2)));
    p = end + 1;
  }
  xmlXPathObjectPtr r = xmlXPathEvalExpression(X(expr), ctx);
  HRESULT hr = S_OK;
  if (!r) {
    // A null result means that the expression could not be evaluated, for example because of a
    // syntax error or a prefix that was not registered.
    hr = E_FAIL;
  } else if (r->type != XPATH_NODESET) {
    hr = E_FAIL;  // the expression does not give nodes
  } else if (r->nodesetval) {
    for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
      xmlNodePtr n = r->nodesetval->nodeTab[i];
      // A namespace in a node set is a different structure behind a node pointer and is freed
      // together with the result, so it must not be wrapped as a node.
      if (n->type != XML_NAMESPACE_DECL) out->push_back(n);
    }
  }
  if (r) xmlXPathFreeObject(r);
  xmlXPathFreeContext(ctx);
  return hr;
}

// ---------------------------------------------------------------------------
// Parse error

HRESULT XmlParseErrorObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IXMLDOMParseError) {
    *ppv = static_cast<IXMLDOMParseError*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
HRESULT XmlParseErrorObj::get_errorCode(long* v) { *v = m_info.code; return S_OK; }
HRESULT XmlParseErrorObj::get_url(std::string* v) { *v = m_info.url; return S_OK; }
HRESULT XmlParseErrorObj::get_reason(std::string* v) { *v = m_info.reason; return S_OK; }
HRESULT XmlParseErrorObj::get_srcText(std::string* v) { *v = m_info.srcText; return S_OK; }
HRESULT XmlParseErrorObj::get_line(long* v) { *v = m_info.line; return S_OK; }
HRESULT XmlParseErrorObj::get_linepos(long* v) { *v = m_info.linepos; return S_OK; }
HRESULT XmlParseErrorObj::get_filepos(long* v) { *v = m_info.filepos; return S_OK; }

// ---------------------------------------------------------------------------
// Node objects

XmlNodeObj::XmlNodeObj(XmlNodeObj* docObj, DocDataPtr data, xmlNodePtr node, bool isDoc)
    : m_docObj(docObj), m_data(std::move(data)), m_node(node), m_isDoc(isDoc) {
  // Node objects hold a reference to their document object, so the document object outlives them.
  // The document object itself is made with a null docObj and refers to nobody.
  if (m_docObj) m_docObj->AddRef();
  // The map holds a plain pointer without a reference, so that an unused object can go away. The
  // destructor must therefore erase the entry, or Wrap would hand out a dead object.
  if (!m_isDoc) m_data->objects[m_node] = this;
}

XmlNodeObj::~XmlNodeObj() {
  if (!m_isDoc) m_data->objects.erase(m_node);
  if (m_docObj) m_docObj->Release();
}

// Creates an empty document with its own data block. The caller owns the reference added here and
// has to release it.
XmlNodeObj* XmlNodeObj::NewDocument() {
  EnsureXmlInit();
  xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
  auto data = std::make_shared<XmlDocData>(d);
  auto* obj = new XmlNodeObj(nullptr, data, reinterpret_cast<xmlNodePtr>(d), true);
  obj->AddRef();
  return obj;
}

// Gives the object for a node with one added reference, whether found or newly made. Looking in
// the map first means that a node has one object at a time, so callers can compare pointers to see
// whether two results are the same node. docObj stands for a document node only while it still
// holds the same data; after a load it belongs to another tree.
XmlNodeObj* XmlNodeObj::Wrap(XmlNodeObj* docObj, const DocDataPtr& data, xmlNodePtr node) {
  if (!node) return nullptr;
  if (node->type == XML_DOCUMENT_NODE && docObj->m_data == data) {
    docObj->AddRef();
    return docObj;
  }
  auto it = data->objects.find(node);
  XmlNodeObj* obj = it != data->objects.end() ? it->second : new XmlNodeObj(docObj, data, node, false);
  obj->AddRef();
  return obj;
}

XmlNodeObj* XmlNodeObj::WrapNode(xmlNodePtr n) { return Wrap(DocObj(), m_data, n); }

// Gives null for a null pointer and also for an object of some other implementation of the
// interface. Callers turn that into E_INVALIDARG before they touch libxml2 nodes.
XmlNodeObj* XmlNodeObj::From(IXMLDOMNode* p) { return p ? dynamic_cast<XmlNodeObj*>(p) : nullptr; }
XmlNodeObj* XmlNodeObj::From(IUnknown* p) { return p ? dynamic_cast<XmlNodeObj*>(p) : nullptr; }

template <class I>
HRESULT XmlNodeObj::Out(xmlNodePtr n, I** out) {
  if (!out) return E_POINTER;
  if (!n) {
    *out = nullptr;
    return S_FALSE;
  }
  *out = WrapNode(n);
  return S_OK;
}

// This is libxml2's own type number; get_nodeType translates it into the DOM constants.
int XmlNodeObj::Type() const { return m_node->type; }

bool XmlNodeObj::CanHaveChildren() const {
  switch (m_node->type) {
    case XML_ELEMENT_NODE: case XML_DOCUMENT_NODE: case XML_DOCUMENT_FRAG_NODE: case XML_ATTRIBUTE_NODE:
      return true;
    default:
      return false;
  }
}

// Decides which interfaces the object admits to, by the kind of its node. The class implements
// them all, so a query for IXMLDOMElement on a text node has to be refused here; callers can thus
// use a query as a test of the kind. A CDATA section also answers as text and as character data.
bool XmlNodeObj::IsKind(REFIID riid) const {
  if (riid == IID_IUnknown || riid == IID_IXMLDOMNode) return true;
  switch (m_node->type) {
    case XML_ELEMENT_NODE: return riid == IID_IXMLDOMElement;
    case XML_ATTRIBUTE_NODE: return riid == IID_IXMLDOMAttribute;
    case XML_TEXT_NODE: return riid == IID_IXMLDOMText || riid == IID_IXMLDOMCharacterData;
    case XML_CDATA_SECTION_NODE:
      return riid == IID_IXMLDOMCDATASection || riid == IID_IXMLDOMText || riid == IID_IXMLDOMCharacterData;
    case XML_COMMENT_NODE: return riid == IID_IXMLDOMComment || riid == IID_IXMLDOMCharacterData;
    case XML_PI_NODE: return riid == IID_IXMLDOMProcessingInstruction;
    case XML_DOCUMENT_FRAG_NODE: return riid == IID_IXMLDOMDocumentFragment;
    case XML_DTD_NODE: case XML_DOCUMENT_TYPE_NODE: return riid == IID_IXMLDOMDocumentType;
    case XML_ENTITY_DECL: case XML_ENTITY_NODE: return riid == IID_IXMLDOMEntity;
    case XML_ENTITY_REF_NODE: return riid == IID_IXMLDOMEntityReference;
    case XML_NOTATION_NODE: return riid == IID_IXMLDOMNotation;
    case XML_DOCUMENT_NODE: return riid == IID_IXMLDOMDocument || riid == IID_IXMLDOMDocument2;
    default: return false;
  }
}

HRESULT XmlNodeObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Answered for all node kinds, and before IsKind, which does not list it.
  if (riid == IID_IDispatch) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  if (!IsKind(riid)) return E_NOINTERFACE;
  // IUnknown is inherited through many interfaces, so the cast has to choose one path. It must be
  // the same one each time, because COM clients compare IUnknown pointers to tell whether two
  // objects are one.
  if (riid == IID_IUnknown) *ppv = static_cast<IUnknown*>(static_cast<IXMLDOMNode*>(this));
  else if (riid == IID_IXMLDOMNode) *ppv = static_cast<IXMLDOMNode*>(this);
  else if (riid == IID_IXMLDOMElement) *ppv = static_cast<IXMLDOMElement*>(this);
  else if (riid == IID_IXMLDOMAttribute) *ppv = static_cast<IXMLDOMAttribute*>(this);
  else if (riid == IID_IXMLDOMText) *ppv = static_cast<IXMLDOMText*>(this);
  else if (riid == IID_IXMLDOMCharacterData) *ppv = static_cast<IXMLDOMCharacterData*>(this);
  else if (riid == IID_IXMLDOMCDATASection) *ppv = static_cast<IXMLDOMCDATASection*>(this);
  else if (riid == IID_IXMLDOMComment) *ppv = static_cast<IXMLDOMComment*>(this);
  else if (riid == IID_IXMLDOMProcessingInstruction) *ppv = static_cast<IXMLDOMProcessingInstruction*>(this);
  else if (riid == IID_IXMLDOMDocumentFragment) *ppv = static_cast<IXMLDOMDocumentFragment*>(this);
  else if (riid == IID_IXMLDOMDocumentType) *ppv = static_cast<IXMLDOMDocumentType*>(this);
  else if (riid == IID_IXMLDOMEntity) *ppv = static_cast<IXMLDOMEntity*>(this);
  else if (riid == IID_IXMLDOMEntityReference) *ppv = static_cast<IXMLDOMEntityReference*>(this);
  else if (riid == IID_IXMLDOMNotation) *ppv = static_cast<IXMLDOMNotation*>(this);
  else if (riid == IID_IXMLDOMDocument) *ppv = static_cast<IXMLDOMDocument*>(this);
  else if (riid == IID_IXMLDOMDocument2) *ppv = static_cast<IXMLDOMDocument2*>(this);
  AddRef();
  return S_OK;
}

ULONG XmlNodeObj::AddRef() { return ++m_refs; }
HRESULT XmlNodeObj::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}
HRESULT XmlNodeObj::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  *info = nullptr;
  return E_NOTIMPL;
}
HRESULT XmlNodeObj::GetIDsOfNames(REFIID, const std::string*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT XmlNodeObj::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, _variant_t*, EXCEPINFO*, UINT*) { return E_NOTIMPL; }
ULONG XmlNodeObj::Release() {
  // The count is copied first, since the member is gone once the object has deleted itself.
  ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

// Takes a node out of the tree without freeing it, because node objects may still point to it or
// to something below it. From then on the data block's orphan set is its owner, until the node is
// put back into the tree or the block goes.
void XmlNodeObj::Orphan(xmlNodePtr n) {
  if (!n) return;
  m_data->Changed();
  xmlUnlinkNode(n);
  m_data->orphans.insert(n);
}

void XmlNodeObj::SetTextContent(xmlNodePtr n, const std::string& text) {
  m_data->Changed();
  switch (n->type) {
    case XML_ELEMENT_NODE: case XML_ATTRIBUTE_NODE: case XML_DOCUMENT_FRAG_NODE: {
      // Children that node objects may still refer to are kept until the tree goes.
      while (n->children) Orphan(n->children);
      if (!text.empty()) {
        // The text is stored as it stands: "&" and "<" need no escaping here and are escaped when
        // the tree is written out. The children were removed first, so there is no text node for
        // libxml2 to merge this one with.
        xmlNodePtr t = xmlNewDocText(m_data->doc, X(text));
        xmlAddChild(n, t);
      }
      if (n->type == XML_ATTRIBUTE_NODE && !n->children) {
        // An empty attribute value still has its text node in libxml2's view.
        xmlAddChild(n, xmlNewDocText(m_data->doc, BAD_CAST ""));
      }
      break;
    }
    default:
      xmlNodeSetContent(n, X(text));
      break;
  }
}

HRESULT XmlNodeObj::get_nodeName(std::string* name) {
  switch (Type()) {
    case XML_TEXT_NODE: *name = "#text"; break;
    case XML_CDATA_SECTION_NODE: *name = "#cdata-section"; break;
    case XML_COMMENT_NODE: *name = "#comment"; break;
    case XML_DOCUMENT_NODE: *name = "#document"; break;
    case XML_DOCUMENT_FRAG_NODE: *name = "#document-fragment"; break;
    default: *name = QName(m_node); break;
  }
  return S_OK;
}

// Kinds without a value of their own, such as elements and documents, give VT_NULL with S_FALSE,
// which still counts as success for a FAILED test.
HRESULT XmlNodeObj::get_nodeValue(_variant_t* value) {
  switch (Type()) {
    case XML_ATTRIBUTE_NODE: case XML_TEXT_NODE: case XML_CDATA_SECTION_NODE: case XML_COMMENT_NODE:
    case XML_PI_NODE:
      *value = _variant_t::FromUtf8(NodeText(m_node));
      return S_OK;
    default:
      value->Clear();
      value->vt = VT_NULL;
      return S_FALSE;
  }
}

HRESULT XmlNodeObj::put_nodeValue(_variant_t value) {
  switch (Type()) {
    case XML_ATTRIBUTE_NODE: case XML_TEXT_NODE: case XML_CDATA_SECTION_NODE: case XML_COMMENT_NODE:
    case XML_PI_NODE: {
      // Empty and null variants both store an empty text. A Boolean becomes "true" or "false"
      // here, whereas ValueText, which serves setAttribute and put_value, writes "True" or
      // "False".
      std::string v;
      if (value.vt == VT_BSTR) v = value.bstrVal;
      else if (value.vt == VT_I4) v = std::to_string(value.lVal);
      else if (value.vt == VT_UI4) v = std::to_string(static_cast<uint32_t>(value.lVal));
      else if (value.vt == VT_R8) { std::ostringstream o; o << value.dblVal; v = o.str(); }
      else if (value.vt == VT_BOOL) v = value.boolVal ? "true" : "false";
      else if (value.vt != VT_EMPTY && value.vt != VT_NULL) return DISP_E_TYPEMISMATCH;
      SetTextContent(m_node, v);
      return S_OK;
    }
    default:
      return E_FAIL;
  }
}

HRESULT XmlNodeObj::get_nodeType(DOMNodeType* type) {
  switch (Type()) {
    case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
    case XML_ATTRIBUTE_NODE: *type = NODE_ATTRIBUTE; break;
    case XML_TEXT_NODE: *type = NODE_TEXT; break;
    case XML_CDATA_SECTION_NODE: *type = NODE_CDATA_SECTION; break;
    case XML_ENTITY_REF_NODE: *type = NODE_ENTITY_REFERENCE; break;
    case XML_ENTITY_DECL: case XML_ENTITY_NODE: *type = NODE_ENTITY; break;
    case XML_PI_NODE: *type = NODE_PROCESSING_INSTRUCTION; break;
    case XML_COMMENT_NODE: *type = NODE_COMMENT; break;
    case XML_DOCUMENT_NODE: *type = NODE_DOCUMENT; break;
    case XML_DTD_NODE: case XML_DOCUMENT_TYPE_NODE: *type = NODE_DOCUMENT_TYPE; break;
    case XML_DOCUMENT_FRAG_NODE: *type = NODE_DOCUMENT_FRAGMENT; break;
    case XML_NOTATION_NODE: *type = NODE_NOTATION; break;
    default: *type = NODE_INVALID; break;
  }
  return S_OK;
}

HRESULT XmlNodeObj::get_parentNode(IXMLDOMNode** parent) {
  // In libxml2 an attribute's parent is its element. In the DOM an attribute has no parent, so
  // null is reported.
  xmlNodePtr p = (Type() == XML_ATTRIBUTE_NODE || m_isDoc) ? nullptr : m_node->parent;
  return Out(p, parent);
}

HRESULT XmlNodeObj::get_childNodes(IXMLDOMNodeList** list) {
  // This constructor makes a live list: it follows later changes to the children, unlike the lists
  // from selectNodes.
  auto* l = new XmlNodeListObj(this);
  l->AddRef();
  *list = l;
  return S_OK;
}

HRESULT XmlNodeObj::get_firstChild(IXMLDOMNode** child) {
  auto c = ChildrenOf(m_node);
  return Out(c.empty() ? nullptr : c.front(), child);
}
HRESULT XmlNodeObj::get_lastChild(IXMLDOMNode** child) {
  auto c = ChildrenOf(m_node);
  return Out(c.empty() ? nullptr : c.back(), child);
}
HRESULT XmlNodeObj::get_previousSibling(IXMLDOMNode** node) {
  xmlNodePtr s = nullptr;
  // Attributes are chained to each other through the same next and prev fields, and those
  // neighbours must not appear as siblings.
  if (Type() != XML_ATTRIBUTE_NODE && !m_isDoc)
    for (s = m_node->prev; s && !IsChildKind(s); s = s->prev) {}
  return Out(s, node);
}
HRESULT XmlNodeObj::get_nextSibling(IXMLDOMNode** node) {
  xmlNodePtr s = nullptr;
  if (Type() != XML_ATTRIBUTE_NODE && !m_isDoc)
    for (s = m_node->next; s && !IsChildKind(s); s = s->next) {}
  return Out(s, node);
}

HRESULT XmlNodeObj::get_attributes(IXMLDOMNamedNodeMap** map) {
  if (Type() != XML_ELEMENT_NODE) {
    *map = nullptr;
    return S_FALSE;
  }
  auto* m = new XmlNamedNodeMapObj(this, XmlNamedNodeMapObj::Attributes);
  m->AddRef();
  *map = m;
  return S_OK;
}

// The one way in for insertBefore, appendChild, replaceChild and putref_documentElement. All the
// refusals come before the first change, so a call that fails leaves the tree as it was. A null
// before means append. A node that is already in the tree is moved, not copied.
HRESULT XmlNodeObj::InsertChild(IXMLDOMNode* newChild, xmlNodePtr before, IXMLDOMNode** out) {
  XmlNodeObj* c = From(newChild);
  if (!c) return E_INVALIDARG;
  if (!CanHaveChildren() || c->m_isDoc) return E_FAIL;
  // The blocks are compared, not the document objects: a node obtained before a load is refused
  // afterwards too, as it lives in the old tree.
  if (c->m_data != m_data) return E_INVALIDARG;  // the node belongs to another document
  xmlNodePtr n = c->m_node;
  // Attributes and the document type have no place among children.
  if (n->type == XML_ATTRIBUTE_NODE || n->type == XML_DTD_NODE || n->type == XML_ENTITY_DECL) return E_FAIL;
  // A node cannot go below itself.
  for (xmlNodePtr a = m_node; a; a = a->parent)
    if (a == n) return E_FAIL;
  if (m_isDoc && n->type == XML_ELEMENT_NODE && xmlDocGetRootElement(m_data->doc) &&
      xmlDocGetRootElement(m_data->doc) != n)
    return E_FAIL;  // only one document element
  if (before && before->parent != m_node) return E_INVALIDARG;
  m_data->Changed();
  if (n->type == XML_DOCUMENT_FRAG_NODE) {
    // A fragment hands over its children.
    while (n->children) {
      // Unlinking the first child moves n->children on to the next, so the loop ends when the
      // fragment is empty. The fragment node itself remains and can be filled again.
      xmlNodePtr k = n->children;
      xmlUnlinkNode(k);
      m_data->orphans.erase(k);
      if (before) xmlAddPrevSibling(before, k);
      else xmlAddChild(m_node, k);
    }
  } else {
    // Unlinking comes first, so that a node moved within the tree leaves no links behind at its
    // old place. It also comes off the orphan set, since the tree is its owner again.
    xmlUnlinkNode(n);
    m_data->orphans.erase(n);
    // xmlAddChild merges adjacent text nodes; keep node identity instead.
    if (before) {
      // Links n between before->prev and before. If there is no previous sibling, n becomes the
      // parent's first child.
      n->parent = m_node;
      n->next = before;
      n->prev = before->prev;
      if (before->prev) before->prev->next = n;
      else m_node->children = n;
      before->prev = n;
    } else {
      // Links n behind the last child. In an empty parent it becomes the first child as well as
      // the last.
      n->parent = m_node;
      n->prev = m_node->last;
      n->next = nullptr;
      if (m_node->last) m_node->last->next = n;
      else m_node->children = n;
      m_node->last = n;
    }
    n->doc = m_data->doc;
  }
  if (out) {
    newChild->AddRef();
    *out = newChild;
  }
  return S_OK;
}

HRESULT XmlNodeObj::insertBefore(IXMLDOMNode* newChild, _variant_t refChild, IXMLDOMNode** out) {
  xmlNodePtr before = nullptr;
  // An empty or null variant, or an object variant that holds a null pointer, means append. An
  // object of a foreign implementation is an error and not an append.
  if (refChild.vt == VT_UNKNOWN || refChild.vt == VT_DISPATCH) {
    XmlNodeObj* r = From(refChild.punkVal);
    if (refChild.punkVal && !r) return E_INVALIDARG;
    before = r ? r->m_node : nullptr;
  } else if (refChild.vt != VT_EMPTY && refChild.vt != VT_NULL) {
    return E_INVALIDARG;
  }
  return InsertChild(newChild, before, out);
}

HRESULT XmlNodeObj::replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out) {
  XmlNodeObj* o = From(oldChild);
  if (!o || o->m_node->parent != m_node) return E_INVALIDARG;
  XmlNodeObj* c = From(newChild);
  if (!c) return E_INVALIDARG;
  // Replacing a node by itself must be caught here, because InsertChild would unlink the very node
  // it is told to insert before.
  if (c == o) {
    if (out) { oldChild->AddRef(); *out = oldChild; }
    return S_OK;
  }
  // The new node goes in before the old one, and only then is the old one taken out. This keeps
  // the position, and a refused insertion leaves the old child where it was.
  HRESULT hr = InsertChild(newChild, o->m_node, nullptr);
  if (FAILED(hr)) return hr;
  Orphan(o->m_node);
  if (out) {
    oldChild->AddRef();
    *out = oldChild;
  }
  return S_OK;
}

HRESULT XmlNodeObj::removeChild(IXMLDOMNode* child, IXMLDOMNode** out) {
  XmlNodeObj* c = From(child);
  // An attribute's parent field also points to its element, so it needs a test of its own.
  // Attributes are removed with removeAttribute or removeAttributeNode.
  if (!c || c->m_node->parent != m_node || c->m_node->type == XML_ATTRIBUTE_NODE) return E_INVALIDARG;
  Orphan(c->m_node);
  if (out) {
    child->AddRef();
    *out = child;
  }
  return S_OK;
}

HRESULT XmlNodeObj::appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out) { return InsertChild(newChild, nullptr, out); }

HRESULT XmlNodeObj::hasChildNodes(VARIANT_BOOL* has) {
  *has = ChildrenOf(m_node).empty() ? VARIANT_FALSE : VARIANT_TRUE;
  return *has ? S_OK : S_FALSE;
}

HRESULT XmlNodeObj::get_ownerDocument(IXMLDOMDocument** doc) {
  if (m_isDoc) {
    *doc = nullptr;
    return S_FALSE;
  }
  m_docObj->AddRef();
  *doc = m_docObj;
  return S_OK;
}

HRESULT XmlNodeObj::cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) {
  if (m_isDoc) {
    XmlNodeObj* d = NewDocument();
    xmlDocPtr copy = xmlCopyDoc(m_data->doc, deep ? 1 : 0);
    if (!copy) { d->Release(); return E_OUTOFMEMORY; }
    // Replaces the empty document that NewDocument made by the copy; the shared pointer frees the
    // empty one. m_node has to follow, as it pointed into the old block.
    d->m_data = std::make_shared<XmlDocData>(copy);
    d->m_node = reinterpret_cast<xmlNodePtr>(copy);
    // These settings steer later loads and selections and are no part of the tree, so copying the
    // tree does not bring them along.
    d->m_preserveWhiteSpace = m_preserveWhiteSpace;
    d->m_selectionLanguage = m_selectionLanguage;
    d->m_selectionNamespaces = m_selectionNamespaces;
    *clone = d;
    return S_OK;
  }
  // For xmlDocCopyNode, 1 copies the whole subtree and 2 only the node with its attributes and
  // namespaces. A shallow clone of an element thus keeps its attributes but has no children.
  xmlNodePtr c = nullptr;
  if (Type() == XML_ATTRIBUTE_NODE) c = reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(m_node)));
  else if (Type() == XML_DTD_NODE) return E_NOTIMPL;
  else c = xmlDocCopyNode(m_node, m_data->doc, deep ? 1 : 2);
  if (!c) return E_OUTOFMEMORY;
  c->doc = m_data->doc;
  // The clone has no parent yet. As an orphan it is freed with the block if it is never inserted.
  m_data->orphans.insert(c);
  *clone = WrapNode(c);
  return S_OK;
}

HRESULT XmlNodeObj::get_nodeTypeString(std::string* text) {
  static const std::map<int, const char*> names = {
      {XML_ELEMENT_NODE, "element"}, {XML_ATTRIBUTE_NODE, "attribute"}, {XML_TEXT_NODE, "text"},
      {XML_CDATA_SECTION_NODE, "cdatasection"}, {XML_ENTITY_REF_NODE, "entityreference"},
      {XML_ENTITY_DECL, "entity"}, {XML_PI_NODE, "processinginstruction"}, {XML_COMMENT_NODE, "comment"},
      {XML_DOCUMENT_NODE, "document"}, {XML_DTD_NODE, "documenttype"},
      {XML_DOCUMENT_FRAG_NODE, "documentfragment"}, {XML_NOTATION_NODE, "notation"}};
  auto it = names.find(Type());
  *text = it != names.end() ? it->second : "";
  return S_OK;
}

HRESULT XmlNodeObj::get_text(std::string* text) {
  *text = NodeText(m_node);
  return S_OK;
}

HRESULT XmlNodeObj::put_text(const std::string& text) {
  switch (Type()) {
    case XML_DOCUMENT_NODE: case XML_DTD_NODE: case XML_ENTITY_REF_NODE: case XML_ENTITY_DECL:
    case XML_NOTATION_NODE:
      return E_FAIL;
    default:
      SetTextContent(m_node, text);
      return S_OK;
  }
}

HRESULT XmlNodeObj::get_specified(VARIANT_BOOL* specified) {
  *specified = VARIANT_TRUE;
  return S_OK;
}
HRESULT XmlNodeObj::get_definition(IXMLDOMNode** node) {
  *node = nullptr;
  return S_FALSE;
}
HRESULT XmlNodeObj::get_nodeTypedValue(_variant_t* value) {
  // No data types are stored, so the typed value is the plain text. Other kinds get VT_NULL from
  // get_nodeValue.
  if (Type() == XML_ELEMENT_NODE || Type() == XML_ATTRIBUTE_NODE || Type() == XML_TEXT_NODE ||
      Type() == XML_CDATA_SECTION_NODE || Type() == XML_COMMENT_NODE || Type() == XML_PI_NODE) {
    *value = _variant_t::FromUtf8(NodeText(m_node));
    return S_OK;
  }
  return get_nodeValue(value);
}
HRESULT XmlNodeObj::put_nodeTypedValue(_variant_t value) {
  if (value.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
  return put_text(value.bstrVal);
}
HRESULT XmlNodeObj::get_dataType(_variant_t* type) {
  type->Clear();
  type->vt = VT_NULL;
  return S_FALSE;
}
HRESULT XmlNodeObj::put_dataType(const std::string& type) {
  // "string" asks for what already holds, since typed values are text, so it is accepted and
  // nothing is stored.
  return type == "string" ? S_OK : E_NOTIMPL;
}

HRESULT XmlNodeObj::get_xml(std::string* xml) {
  xml->clear();
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) return E_OUTOFMEMORY;
  if (m_isDoc) {
    bool first = true;
    // The top-level nodes are written one by one, with a line break between them and one at the
    // end: a document that holds just <a/> gives "<a/>" and CR LF, and an empty document gives an
    // empty string. No XML declaration is written, because it is not a node of the tree.
    for (xmlNodePtr c = m_data->doc->children; c; c = c->next) {
      if (!first) xmlBufferCCat(buf, "\r\n");
      first = false;
      xmlNodeDump(buf, m_data->doc, c, 0, 0);
    }
    if (!first) xmlBufferCCat(buf, "\r\n");
  } else if (Type() == XML_ATTRIBUTE_NODE) {
    std::string v = NodeText(m_node);
    // The value is stored unescaped, so it is escaped before it goes between the quotes.
    xmlChar* esc = xmlEncodeSpecialChars(m_data->doc, X(v));
    std::string s = QName(m_node) + "=\"" + Take(esc) + "\"";
    xmlBufferCCat(buf, s.c_str());
  } else {
    xmlNodeDump(buf, m_data->doc, m_node, 0, 0);
  }
  *xml = S(xmlBufferContent(buf));
  xmlBufferFree(buf);
  return S_OK;
}

HRESULT XmlNodeObj::transformNode(IXMLDOMNode* stylesheet, std::string* result) {
  XmlNodeObj* st = From(stylesheet);
  if (!st) return E_INVALIDARG;
  return XslApply(this, st, {}, std::string(), result);
}

HRESULT XmlNodeObj::transformNodeToObject(IXMLDOMNode* stylesheet, _variant_t output) {
  std::string text;
  // The result travels as text and is then parsed into the target document. A transformation whose
  // output is not a well-formed document therefore ends in E_FAIL, and the target's parse error
  // tells why.
  HRESULT hr = transformNode(stylesheet, &text);
  if (FAILED(hr)) return hr;
  if (output.vt == VT_UNKNOWN || output.vt == VT_DISPATCH) {
    XmlNodeObj* d = From(output.punkVal);
    if (!d || !d->m_isDoc) return E_INVALIDARG;
    VARIANT_BOOL ok = 0;
    hr = d->loadXML(text, &ok);
    if (FAILED(hr)) return hr;
    return ok ? S_OK : E_FAIL;
  }
  return E_INVALIDARG;
}

HRESULT XmlNodeObj::selectNodes(const std::string& query, IXMLDOMNodeList** list) {
  std::vector<xmlNodePtr> nodes;
  HRESULT hr = EvalXPath(this, query, &nodes);
  if (FAILED(hr)) {
    *list = nullptr;
    return hr;
  }
  // The list keeps these nodes as a snapshot, together with the query, so that it can be evaluated
  // again for another context node.
  auto* l = new XmlNodeListObj(this, std::move(nodes), query);
  l->AddRef();
  *list = l;
  return S_OK;
}

HRESULT XmlNodeObj::selectSingleNode(const std::string& query, IXMLDOMNode** node) {
  std::vector<xmlNodePtr> nodes;
  HRESULT hr = EvalXPath(this, query, &nodes, true);
  if (FAILED(hr)) {
    *node = nullptr;
    return hr;
  }
  // No match is not an error: Out then stores null and returns S_FALSE.
  return Out(nodes.empty() ? nullptr : nodes.front(), node);
}

HRESULT XmlNodeObj::get_parsed(VARIANT_BOOL* parsed) {
  *parsed = VARIANT_TRUE;
  return S_OK;
}
HRESULT XmlNodeObj::get_namespaceURI(std::string* uri) {
  *uri = ((Type() == XML_ELEMENT_NODE || Type() == XML_ATTRIBUTE_NODE) && m_node->ns) ? S(m_node->ns->href) : "";
  return S_OK;
}
HRESULT XmlNodeObj::get_prefix(std::string* prefix) {
  *prefix = ((Type() == XML_ELEMENT_NODE || Type() == XML_ATTRIBUTE_NODE) && m_node->ns) ? S(m_node->ns->prefix) : "";
  return S_OK;
}
HRESULT XmlNodeObj::get_baseName(std::string* name) {
  switch (Type()) {
    case XML_ELEMENT_NODE: case XML_ATTRIBUTE_NODE: case XML_PI_NODE: case XML_ENTITY_REF_NODE:
    case XML_ENTITY_DECL: case XML_DTD_NODE:
      *name = S(m_node->name);
      break;
    default:
      name->clear();
  }
  return S_OK;
}

// --- element

HRESULT XmlNodeObj::get_tagName(std::string* name) {
  if (Type() != XML_ELEMENT_NODE) return E_FAIL;
  *name = QName(m_node);
  return S_OK;
}

// Compares the qualified name as text, so "p:x" is found by its prefix and not by its namespace
// URI. Namespace declarations are kept in a separate chain in libxml2, so "xmlns" is not found
// here.
static xmlAttrPtr FindAttr(xmlNodePtr el, const std::string& qname) {
  for (xmlAttrPtr a = el->properties; a; a = a->next)
    if (QName(reinterpret_cast<xmlNodePtr>(a)) == qname) return a;
  return nullptr;
}

HRESULT XmlNodeObj::getAttribute(const std::string& name, _variant_t* value) {
  if (Type() != XML_ELEMENT_NODE) return E_FAIL;
  xmlAttrPtr a = FindAttr(m_node, name);
  // VT_NULL and S_FALSE let a caller tell a missing attribute from one whose value is empty, which
  // gives an empty string and S_OK.
  if (!a) {
    value->Clear();
    value->vt = VT_NULL;
    return S_FALSE;
  }
  *value = _variant_t::FromUtf8(NodeText(reinterpret_cast<xmlNodePtr>(a)));
  return S_OK;
}

// Gives the text form of a value for setAttribute and put_value. The unsigned type reuses the
// signed field, so a stored -1 comes out as 4294967295. An empty variant gives an empty text;
// types not listed, VT_NULL among them, give false, which callers report as a type mismatch.
static bool ValueText(const _variant_t& v, std::string* out) {
  switch (v.vt) {
    case VT_BSTR: *out = v.bstrVal; return true;
    case VT_I4: *out = std::to_string(v.lVal); return true;
    case VT_I2: *out = std::to_string(v.lVal); return true;
    case VT_UI4: *out = std::to_string(static_cast<uint32_t>(v.lVal)); return true;
    case VT_R8: { std::ostringstream o; o << v.dblVal; *out = o.str(); return true; }
    case VT_BOOL: *out = v.boolVal ? "True" : "False"; return true;
    case VT_EMPTY: out->clear(); return true;
    default: return false;
  }
}

HRESULT XmlNodeObj::setAttribute(const std::string& name, _variant_t value) {
  if (Type() != XML_ELEMENT_NODE) return E_FAIL;
  if (name.empty() || xmlValidateName(X(name), 0) != 0) return E_INVALIDARG;
  std::string v;
  if (!ValueText(value, &v)) return DISP_E_TYPEMISMATCH;
  xmlAttrPtr a = FindAttr(m_node, name);
  if (a) {
    // An existing attribute keeps its node and gets new content, so attribute objects that callers
    // hold stay in place and show the new value.
    SetTextContent(reinterpret_cast<xmlNodePtr>(a), v);
  } else {
    m_data->Changed();
    // The whole name is stored in the node, a prefix included, and no namespace record is
    // attached. QName then returns the same text, so FindAttr finds the attribute again.
    xmlNewProp(m_node, X(name), X(v));
  }
  return S_OK;
}

HRESULT XmlNodeObj::removeAttribute(const std::string& name) {
  if (Type() != XML_ELEMENT_NODE) return E_FAIL;
  xmlAttrPtr a = FindAttr(m_node, name);
  if (!a) return S_FALSE;
  // The attribute node is kept as an orphan, so an attribute object obtained earlier can still be
  // read.
  Orphan(reinterpret_cast<xmlNodePtr>(a));
  return S_OK;
}

HRESULT XmlNodeObj::getAttributeNode(const std::string& name, IXMLDOMAttribute** attr) {
  if (Type() != XML_ELEMENT_NODE) return E_FAIL;
  return Out(reinterpret_cast<xmlNodePtr>(FindAttr(m_node, name)), attr);
}

HRESULT XmlNodeObj::setAttributeNode(IXMLDOMAttribute* attr, IXMLDOMAttribute** out) {
  if (Type() != XML_ELEMENT_NODE) return E_FAIL;
  XmlNodeObj* a = From(static_cast<IXMLDOMNode*>(attr));
  if (!a || a->Type() != XML_ATTRIBUTE_NODE || a->m_data != m_data) return E_INVALIDARG;
  if (a->m_node->parent && a->m_node->parent != m_node) return E_FAIL;  // in use by another element
  // An attribute of the same qualified name is displaced, since an element may hold a name only
  // once. If it is the very same node there is nothing to do, and linking it again would corrupt
  // the chain.
  xmlNodePtr old = reinterpret_cast<xmlNodePtr>(FindAttr(m_node, QName(a->m_node)));
  if (old == a->m_node) {
    if (out) *out = nullptr;
    return S_OK;
  }
  if (old) Orphan(old);
  m_data->Changed();
  m_data->orphans.erase(a->m_node);
  // The cast is possible because xmlAttr and xmlNode begin with the same fields. The attribute is
  // linked by hand at the end of the element's chain; it has left the orphan set just above, as
  // the element now owns it.
  xmlAttrPtr p = reinterpret_cast<xmlAttrPtr>(a->m_node);
  p->parent = m_node;
  p->next = nullptr;
  p->prev = nullptr;
  if (!m_node->properties) {
    m_node->properties = p;
  } else {
    xmlAttrPtr last = m_node->properties;
    while (last->next) last = last->next;
    last->next = p;
    p->prev = last;
  }
  // Hands back the displaced attribute, or null with S_FALSE if the name was new to the element.
  return Out(old, out);
}

HRESULT XmlNodeObj::removeAttributeNode(IXMLDOMAttribute* attr, IXMLDOMAttribute** out) {
  XmlNodeObj* a = From(static_cast<IXMLDOMNode*>(attr));
  if (!a || a->Type() != XML_ATTRIBUTE_NODE || a->m_node->parent != m_node) return E_INVALIDARG;
  Orphan(a->m_node);
  return Out(a->m_node, out);
}

HRESULT XmlNodeObj::getElementsByTagName(const std::string& name, IXMLDOMNodeList** list) {
  if (Type() != XML_ELEMENT_NODE && !m_isDoc) return E_FAIL;
  std::vector<xmlNodePtr> nodes;
  std::vector<xmlNodePtr> stack = ChildrenOf(m_node);
  // Depth-first, document order.
  std::vector<xmlNodePtr> todo(stack.rbegin(), stack.rend());
  // Walks the descendants with its own stack instead of recursion, so deep trees do not use up the
  // call stack. Children are pushed in reverse so that the first is popped first: with children b
  // and c, b and all below it come before c. The starting node itself is not a candidate, and the
  // resulting list does not follow later changes.
  while (!todo.empty()) {
    xmlNodePtr n = todo.back();
    todo.pop_back();
    if (n->type != XML_ELEMENT_NODE) continue;
    if (name == "*" || QName(n) == name) nodes.push_back(n);
    auto kids = ChildrenOf(n);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back(*it);
  }
  auto* l = new XmlNodeListObj(this, std::move(nodes), std::string());
  l->AddRef();
  *list = l;
  return S_OK;
}

HRESULT XmlNodeObj::normalize() {
  if (Type() != XML_ELEMENT_NODE) return E_FAIL;
  // Merge adjacent text children; the later ones leave the tree.
  for (xmlNodePtr c = m_node->children; c;) {
    xmlNodePtr next = c->next;
    if (c->type == XML_TEXT_NODE && next && next->type == XML_TEXT_NODE) {
      xmlNodeAddContent(c, next->content);
      Orphan(next);
      // Stays on the same node, because its new neighbour may be text too: "a", "b", "c" become
      // "ab" and then "abc". Only direct children are merged; text deeper down is left alone.
      continue;
    }
    c = next;
  }
  return S_OK;
}

// --- attribute, document type

HRESULT XmlNodeObj::get_name(std::string* name) {
  if (Type() != XML_ATTRIBUTE_NODE && Type() != XML_DTD_NODE) return E_FAIL;
  *name = QName(m_node);
  return S_OK;
}
HRESULT XmlNodeObj::get_value(_variant_t* value) {
  if (Type() != XML_ATTRIBUTE_NODE) return E_FAIL;
  *value = _variant_t::FromUtf8(NodeText(m_node));
  return S_OK;
}
HRESULT XmlNodeObj::put_value(_variant_t value) {
  if (Type() != XML_ATTRIBUTE_NODE) return E_FAIL;
  std::string v;
  if (!ValueText(value, &v)) return DISP_E_TYPEMISMATCH;
  SetTextContent(m_node, v);
  return S_OK;
}
HRESULT XmlNodeObj::get_entities(IXMLDOMNamedNodeMap** map) {
  if (Type() != XML_DTD_NODE) return E_FAIL;
  auto* m = new XmlNamedNodeMapObj(this, XmlNamedNodeMapObj::Entities);
  m->AddRef();
  *map = m;
  return S_OK;
}
HRESULT XmlNodeObj::get_notations(IXMLDOMNamedNodeMap** map) {
  if (Type() != XML_DTD_NODE) return E_FAIL;
  auto* m = new XmlNamedNodeMapObj(this, XmlNamedNodeMapObj::Notations);
  m->AddRef();
  *map = m;
  return S_OK;
}

// --- character data

std::u32string XmlNodeObj::CharData() const { return ToU32(S(m_node->content)); }

HRESULT XmlNodeObj::SetCharData(const std::u32string& data) {
  // Replaces the content but not the node. No change is announced to the data block, because
  // cached lists hold node pointers and these stay valid.
  xmlNodeSetContent(m_node, X(FromU32(data)));
  return S_OK;
}

static bool IsCharData(int t) {
  return t == XML_TEXT_NODE || t == XML_CDATA_SECTION_NODE || t == XML_COMMENT_NODE;
}

HRESULT XmlNodeObj::get_data(std::string* data) {
  if (!IsCharData(Type()) && Type() != XML_PI_NODE) return E_FAIL;
  *data = S(m_node->content);
  return S_OK;
}
HRESULT XmlNodeObj::put_data(const std::string& data) {
  if (!IsCharData(Type()) && Type() != XML_PI_NODE) return E_FAIL;
  xmlNodeSetContent(m_node, X(data));
  return S_OK;
}
HRESULT XmlNodeObj::get_length(long* length) {
  if (!IsCharData(Type())) return E_FAIL;
  *length = static_cast<long>(CharData().size());
  return S_OK;
}
HRESULT XmlNodeObj::substringData(long offset, long count, std::string* data) {
  if (!IsCharData(Type())) return E_FAIL;
  auto d = CharData();
  // Negative numbers are refused before they turn into huge unsigned ones. An offset equal to the
  // length is allowed and gives an empty text, and a count that reaches past the end is cut down
  // by substr.
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) > d.size()) return E_INVALIDARG;
  *data = FromU32(d.substr(offset, count));
  return S_OK;
}
HRESULT XmlNodeObj::appendData(const std::string& data) {
  if (!IsCharData(Type())) return E_FAIL;
  xmlNodeAddContent(m_node, X(data));
  return S_OK;
}
HRESULT XmlNodeObj::insertData(long offset, const std::string& data) {
  if (!IsCharData(Type())) return E_FAIL;
  auto d = CharData();
  // An offset equal to the length is allowed and appends.
  if (offset < 0 || static_cast<size_t>(offset) > d.size()) return E_INVALIDARG;
  d.insert(offset, ToU32(data));
  return SetCharData(d);
}
HRESULT XmlNodeObj::deleteData(long offset, long count) {
  if (!IsCharData(Type())) return E_FAIL;
  auto d = CharData();
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) > d.size()) return E_INVALIDARG;
  d.erase(offset, count);
  return SetCharData(d);
}
HRESULT XmlNodeObj::replaceData(long offset, long count, const std::string& data) {
  if (!IsCharData(Type())) return E_FAIL;
  auto d = CharData();
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) > d.size()) return E_INVALIDARG;
  // With "abcdef", offset 1, count 3 and data "X", the result is "aXef". The new text may be
  // longer or shorter than what it replaces.
  d.replace(offset, count, ToU32(data));
  return SetCharData(d);
}
HRESULT XmlNodeObj::splitText(long offset, IXMLDOMText** rest) {
  if (Type() != XML_TEXT_NODE && Type() != XML_CDATA_SECTION_NODE) return E_FAIL;
  auto d = CharData();
  if (offset < 0 || static_cast<size_t>(offset) > d.size()) return E_INVALIDARG;
  // Splitting "abcdef" at 2 leaves "ab" in this node and puts "cdef" into a new node of the same
  // kind. The tail is taken before this node is shortened.
  std::string tail = FromU32(d.substr(offset));
  xmlNodePtr t = Type() == XML_TEXT_NODE ? xmlNewDocText(m_data->doc, X(tail))
                                         : xmlNewCDataBlock(m_data->doc, X(tail), static_cast<int>(tail.size()));
  SetCharData(d.substr(0, offset));
  m_data->Changed();
  // Linked by hand because libxml2's own call for adding a sibling would merge the two text nodes
  // again. Without a next sibling the new node also becomes the parent's last child.
  if (m_node->parent) {
    t->parent = m_node->parent;
    t->prev = m_node;
    t->next = m_node->next;
    if (m_node->next) m_node->next->prev = t;
    else m_node->parent->last = t;
    m_node->next = t;
  } else {
    // A node outside the tree has no parent to attach the rest to, so the rest becomes an orphan
    // as well and the block frees it.
    m_data->orphans.insert(t);
  }
  return Out(t, rest);
}
HRESULT XmlNodeObj::get_target(std::string* target) {
  if (Type() != XML_PI_NODE) return E_FAIL;
  *target = S(m_node->name);
  return S_OK;
}

// --- entity, notation

HRESULT XmlNodeObj::get_publicId(_variant_t* id) {
  if (Type() == XML_ENTITY_DECL) {
    auto* e = reinterpret_cast<xmlEntityPtr>(m_node);
    *id = e->ExternalID ? _variant_t::FromUtf8(S(e->ExternalID)) : _variant_t();
    // An absent identifier is reported as VT_NULL, which tells it from an empty one.
    if (!e->ExternalID) id->vt = VT_NULL;
    return S_OK;
  }
  return E_FAIL;
}
HRESULT XmlNodeObj::get_systemId(_variant_t* id) {
  if (Type() == XML_ENTITY_DECL) {
    auto* e = reinterpret_cast<xmlEntityPtr>(m_node);
    *id = e->SystemID ? _variant_t::FromUtf8(S(e->SystemID)) : _variant_t();
    if (!e->SystemID) id->vt = VT_NULL;
    return S_OK;
  }
  return E_FAIL;
}
HRESULT XmlNodeObj::get_notationName(std::string* name) {
  if (Type() != XML_ENTITY_DECL) return E_FAIL;
  // For an unparsed entity libxml2 keeps the name of the notation in the content field. Other
  // entities use that field for their text, so they give an empty name.
  auto* e = reinterpret_cast<xmlEntityPtr>(m_node);
  *name = e->etype == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY && e->content ? S(e->content) : "";
  return S_OK;
}

// --- document

HRESULT XmlNodeObj::get_doctype(IXMLDOMDocumentType** doctype) {
  if (!m_isDoc) return E_FAIL;
  // A document without an inline document type has no intSubset, which Out reports as null with
  // S_FALSE.
  return Out(reinterpret_cast<xmlNodePtr>(m_data->doc->intSubset), doctype);
}
HRESULT XmlNodeObj::get_implementation(IXMLDOMImplementation** impl) {
  auto* i = new XmlImplementationObj();
  i->AddRef();
  *impl = i;
  return S_OK;
}
HRESULT XmlNodeObj::get_documentElement(IXMLDOMElement** element) {
  if (!m_isDoc) return E_FAIL;
  return Out(xmlDocGetRootElement(m_data->doc), element);
}
HRESULT XmlNodeObj::putref_documentElement(IXMLDOMElement* element) {
  if (!m_isDoc) return E_FAIL;
  XmlNodeObj* e = From(static_cast<IXMLDOMNode*>(element));
  if (!e || e->Type() != XML_ELEMENT_NODE || e->m_data != m_data) return E_INVALIDARG;
  xmlNodePtr old = xmlDocGetRootElement(m_data->doc);
  if (old == e->m_node) return S_OK;
  if (old) {
    // While the old root is in place InsertChild refuses a second element with E_FAIL. That answer
    // is the cue to take the old root out and insert again; other failures go back to the caller
    // with the tree unchanged.
    HRESULT hr = InsertChild(element, old, nullptr);
    if (FAILED(hr) && hr != E_FAIL) return hr;
    if (FAILED(hr)) {
      // Put the new element in the old one's place.
      Orphan(old);
      return InsertChild(element, nullptr, nullptr);
    }
    Orphan(old);
    return S_OK;
  }
  return InsertChild(element, nullptr, nullptr);
}

// Checks a name with an optional prefix: "x" and "p:x" pass, while an empty name and "a:b:c" do
// not.
static bool ValidName(const std::string& n) { return !n.empty() && xmlValidateQName(X(n), 0) == 0; }

HRESULT XmlNodeObj::createElement(const std::string& tagName, IXMLDOMElement** element) {
  if (!m_isDoc) return E_FAIL;
  if (!ValidName(tagName)) return E_FAIL;
  xmlNodePtr n = xmlNewDocNode(m_data->doc, nullptr, X(tagName), nullptr);
  // A new node belongs to no parent yet, so it starts in the orphan set, and the block frees it if
  // it is never inserted. The other create methods do the same.
  m_data->orphans.insert(n);
  return Out(n, element);
}
HRESULT XmlNodeObj::createDocumentFragment(IXMLDOMDocumentFragment** fragment) {
  if (!m_isDoc) return E_FAIL;
  xmlNodePtr n = xmlNewDocFragment(m_data->doc);
  m_data->orphans.insert(n);
  return Out(n, fragment);
}
HRESULT XmlNodeObj::createTextNode(const std::string& data, IXMLDOMText** text) {
  if (!m_isDoc) return E_FAIL;
  xmlNodePtr n = xmlNewDocText(m_data->doc, X(data));
  m_data->orphans.insert(n);
  return Out(n, text);
}
HRESULT XmlNodeObj::createComment(const std::string& data, IXMLDOMComment** comment) {
  if (!m_isDoc) return E_FAIL;
  xmlNodePtr n = xmlNewDocComment(m_data->doc, X(data));
  m_data->orphans.insert(n);
  return Out(n, comment);
}
HRESULT XmlNodeObj::createCDATASection(const std::string& data, IXMLDOMCDATASection** cdata) {
  if (!m_isDoc) return E_FAIL;
  xmlNodePtr n = xmlNewCDataBlock(m_data->doc, X(data), static_cast<int>(data.size()));
  m_data->orphans.insert(n);
  return Out(n, cdata);
}
HRESULT XmlNodeObj::createProcessingInstruction(const std::string& target, const std::string& data,
                                                IXMLDOMProcessingInstruction** pi) {
  if (!m_isDoc) return E_FAIL;
  if (!ValidName(target)) return E_FAIL;
  // Empty data is passed as null, so that the instruction is written with its target alone.
  xmlNodePtr n = xmlNewDocPI(m_data->doc, X(target), data.empty() ? nullptr : X(data));
  m_data->orphans.insert(n);
  return Out(n, pi);
}
HRESULT XmlNodeObj::createAttribute(const std::string& name, IXMLDOMAttribute** attr) {
  if (!m_isDoc) return E_FAIL;
  if (!ValidName(name)) return E_FAIL;
  xmlNodePtr n = reinterpret_cast<xmlNodePtr>(xmlNewDocProp(m_data->doc, X(name), BAD_CAST ""));
  m_data->orphans.insert(n);
  return Out(n, attr);
}
HRESULT XmlNodeObj::createEntityReference(const std::string& name, IXMLDOMEntityReference** ref) {
  if (!m_isDoc) return E_FAIL;
  if (!ValidName(name)) return E_FAIL;
  xmlNodePtr n = xmlNewReference(m_data->doc, X(name));
  m_data->orphans.insert(n);
  return Out(n, ref);
}
HRESULT XmlNodeObj::createNode(_variant_t type, const std::string& name, const std::string& uri, IXMLDOMNode** node) {
  if (!m_isDoc) return E_FAIL;
  // The kind comes as a number or as a name: "cdatasection" gives 4, the value of
  // NODE_CDATA_SECTION. Unknown names and other variant types become -1, which the switch refuses.
  long t = type.vt == VT_I4 || type.vt == VT_I2 ? type.lVal : -1;
  if (type.vt == VT_BSTR) {
    static const std::map<std::string, long> byName = {
        {"element", 1}, {"attribute", 2}, {"text", 3}, {"cdatasection", 4}, {"entityreference", 5},
        {"processinginstruction", 7}, {"comment", 8}, {"documentfragment", 11}};
    auto it = byName.find(type.bstrVal);
    t = it != byName.end() ? it->second : -1;
  }
  HRESULT hr = E_INVALIDARG;
  IXMLDOMNode* made = nullptr;
  switch (t) {
    case NODE_ELEMENT: {
      if (!ValidName(name)) return E_FAIL;
      std::string local = name, prefix;
      size_t c = name.find(':');
      if (c != std::string::npos) { prefix = name.substr(0, c); local = name.substr(c + 1); }
      xmlNodePtr n = xmlNewDocNode(m_data->doc, nullptr, X(local), nullptr);
      if (!uri.empty()) {
        // The namespace is declared on the new element itself. For "p:x" the node is named "x" and
        // its namespace record carries the prefix "p", so QName gives "p:x" again.
        xmlNsPtr ns = xmlNewNs(n, X(uri), prefix.empty() ? nullptr : X(prefix));
        xmlSetNs(n, ns);
      } else if (!prefix.empty()) {
        // Without a URI there is no namespace record to hold the prefix, so the full name is put
        // back into the node and nodeName still shows it.
        xmlNodeSetName(n, X(name));
      }
      m_data->orphans.insert(n);
      return Out(n, node);
    }
    case NODE_ATTRIBUTE: { IXMLDOMAttribute* a = nullptr; hr = createAttribute(name, &a); made = a; break; }
    case NODE_TEXT: { IXMLDOMText* a = nullptr; hr = createTextNode("", &a); made = a; break; }
    case NODE_CDATA_SECTION: { IXMLDOMCDATASection* a = nullptr; hr = createCDATASection("", &a); made = a; break; }
    case NODE_ENTITY_REFERENCE: { IXMLDOMEntityReference* a = nullptr; hr = createEntityReference(name, &a); made = a; break; }
    case NODE_PROCESSING_INSTRUCTION: { IXMLDOMProcessingInstruction* a = nullptr; hr = createProcessingInstruction(name, "", &a); made = a; break; }
    case NODE_COMMENT: { IXMLDOMComment* a = nullptr; hr = createComment("", &a); made = a; break; }
    case NODE_DOCUMENT_FRAGMENT: { IXMLDOMDocumentFragment* a = nullptr; hr = createDocumentFragment(&a); made = a; break; }
    default: return E_INVALIDARG;
  }
  *node = made;
  return hr;
}
HRESULT XmlNodeObj::nodeFromID(const std::string& id, IXMLDOMNode** node) {
  if (!m_isDoc) return E_FAIL;
  // libxml2's table maps an identifier to the attribute that carries it, so the element wanted is
  // that attribute's parent.
  xmlAttrPtr a = xmlGetID(m_data->doc, X(id));
  return Out(a ? a->parent : nullptr, node);
}

// Parses bytes and, if that succeeds, makes them the document's new tree. fromText tells text
// already held as UTF-8 from the raw bytes of a file, whose encoding libxml2 works out itself. A
// document that does not parse gives S_FALSE with ok false and a filled parse error, not a failing
// code.
HRESULT XmlNodeObj::Parse(const std::string& bytes, const std::string& url, bool fromText, VARIANT_BOOL* ok) {
  EnsureXmlInit();
  // The state is 1 while the parser runs and 4 once it is done, after a failure as well as after
  // success.
  m_readyState = 1;
  m_url = fromText ? std::string() : url;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return E_OUTOFMEMORY;
  FirstParseError first;
  // Must be set before the parse starts, since CaptureFirstParseError finds its target through
  // this field.
  ctxt->_private = &first;
  ctxt->sax->serror = CaptureFirstParseError;
  ctxt->vctxt.error = SilentGeneric;
  ctxt->vctxt.warning = SilentGeneric;
  // No network, no external entities or DTDs; inline DTDs still parse.
  int opts = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_BIG_LINES;
  // Whitespace-only text between elements is dropped unless it is to be preserved. The setting
  // takes effect here, so changing it later does not alter a tree already loaded.
  if (!m_preserveWhiteSpace) opts |= XML_PARSE_NOBLANKS;
  // Text in memory is already decoded: an encoding it declares is not applied again.
  if (fromText) opts |= XML_PARSE_IGNORE_ENC;
  xmlDocPtr d = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()),
                                  url.empty() ? nullptr : url.c_str(), fromText ? "UTF-8" : nullptr, opts);
  bool failed = !d || !ctxt->wellFormed;
  if (!failed && m_prohibitDtd && d->intSubset) failed = true;
  if (!failed && !xmlDocGetRootElement(d)) failed = true;
  if (failed) {
    // The captured first error wins, and the context's last error serves if none was captured.
    // Null is possible too, for a well-formed document refused for its DTD; ErrorInfoFrom then
    // gives a general code, and the reason is replaced below.
    xmlErrorPtr e = first.set ? &first.copy : xmlCtxtGetLastError(ctxt);
    m_parseError = ErrorInfoFrom(e, bytes, url);
    if (m_prohibitDtd && d && d->intSubset && ctxt->wellFormed) m_parseError.reason = "DTD is prohibited.";
    if (d && ctxt->wellFormed && !xmlDocGetRootElement(d)) m_parseError.reason = "XML document must have a top level element.";
    if (d) xmlFreeDoc(d);
    // e may point into the parser context, so the context is freed only after ErrorInfoFrom has
    // copied what it needs.
    xmlFreeParserCtxt(ctxt);
    // A failed load leaves an empty document.
    m_data = std::make_shared<XmlDocData>(xmlNewDoc(BAD_CAST "1.0"));
    // m_node always has to move together with m_data. Node objects and snapshot lists from before
    // the load share the old block, which goes with the last of them.
    m_node = reinterpret_cast<xmlNodePtr>(m_data->doc);
    m_readyState = 4;
    *ok = VARIANT_FALSE;
    return S_FALSE;
  }
  xmlFreeParserCtxt(ctxt);
  if (fromText) {
    // Text in memory keeps the encoding its declaration names for saving.
    std::string enc = DeclaredEncoding(bytes);
    // The handler is looked up only to learn whether libxml2 knows the name, and is closed at
    // once. An unknown name leaves d->encoding as the parser set it.
    xmlCharEncodingHandlerPtr h = enc.empty() ? nullptr : xmlFindCharEncodingHandler(enc.c_str());
    if (h) {
      xmlCharEncCloseFunc(h);
      if (d->encoding) xmlFree(const_cast<xmlChar*>(d->encoding));
      // The document frees this string with xmlFree, so it gets a copy of its own, and the
      // previous one is freed first.
      d->encoding = xmlStrdup(X(enc));
    }
  }
  m_parseError = ParseErrorInfo();
  m_data = std::make_shared<XmlDocData>(d);
  m_node = reinterpret_cast<xmlNodePtr>(d);
  m_readyState = 4;
  *ok = VARIANT_TRUE;
  return S_OK;
}

HRESULT XmlNodeObj::load(_variant_t source, VARIANT_BOOL* ok) {
  if (!m_isDoc) return E_FAIL;
  if (source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) {
    XmlNodeObj* other = From(source.punkVal);
    if (!other || !other->m_isDoc) return E_INVALIDARG;
    std::string xml;
    // The other document is copied by way of its text, so the two share no nodes and later edits
    // to one do not show in the other.
    other->get_xml(&xml);
    return Parse(xml, std::string(), true, ok);
  }
  if (source.vt != VT_BSTR) return E_INVALIDARG;
  std::string path = source.bstrVal;
  // Files only: a URL with a scheme other than file is never fetched.
  if (path.rfind("file://", 0) == 0) path = path.substr(7);
  else if (path.find("://") != std::string::npos) {
    // Leaves the same picture as a failed parse: an empty document, a filled parse error and
    // S_FALSE. The tree loaded before is dropped from this document.
    m_parseError = ParseErrorInfo();
    m_parseError.code = static_cast<long>(0x800C0005u);
    m_parseError.url = source.bstrVal;
    m_parseError.reason = "Only local files can be loaded.";
    m_data = std::make_shared<XmlDocData>(xmlNewDoc(BAD_CAST "1.0"));
    m_node = reinterpret_cast<xmlNodePtr>(m_data->doc);
    *ok = VARIANT_FALSE;
    return S_FALSE;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  // Noted before reading, because reading to the end puts the stream into a failed state that
  // would look like a file that did not open.
  const bool opened = static_cast<bool>(in);
  if (opened) {
    // Read straight into the text, sized by the file when it tells.
    std::error_code ec;
    // The size only serves to reserve memory. The loop reads to the end whatever it says, so a
    // file without a known size loads as well.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size < bytes.max_size()) bytes.reserve(static_cast<size_t>(size));
    // The last read falls short and fails but still delivers bytes, hence the test on gcount: a
    // file of 70000 bytes comes as 65536 and then 4464.
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, static_cast<size_t>(in.gcount()));
  }
  if (!opened) {
    m_parseError = ParseErrorInfo();
    m_parseError.code = static_cast<long>(0x800C0006u);
    m_parseError.url = source.bstrVal;
    m_parseError.reason = "The system cannot locate the object specified.";
    m_data = std::make_shared<XmlDocData>(xmlNewDoc(BAD_CAST "1.0"));
    m_node = reinterpret_cast<xmlNodePtr>(m_data->doc);
    *ok = VARIANT_FALSE;
    return S_FALSE;
  }
  return Parse(bytes, source.bstrVal, false, ok);
}

HRESULT XmlNodeObj::get_readyState(long* state) { *state = m_readyState; return S_OK; }
HRESULT XmlNodeObj::get_parseError(IXMLDOMParseError** error) {
  if (!m_isDoc) return E_FAIL;
  auto* e = new XmlParseErrorObj(m_parseError);
  e->AddRef();
  *error = e;
  return S_OK;
}
HRESULT XmlNodeObj::get_url(std::string* url) {
  *url = m_url;
  return m_url.empty() ? S_FALSE : S_OK;
}
// The flag is stored and read back; load finishes its work before it returns, whatever the flag
// says.
HRESULT XmlNodeObj::get_async(VARIANT_BOOL* v) { *v = m_async ? VARIANT_TRUE : VARIANT_FALSE; return S_OK; }
HRESULT XmlNodeObj::put_async(VARIANT_BOOL v) { m_async = v != 0; return S_OK; }
// A load has ended by the time the caller gets control back, so there is nothing to stop.
HRESULT XmlNodeObj::abort() { return S_OK; }
HRESULT XmlNodeObj::loadXML(const std::string& text, VARIANT_BOOL* ok) {
  if (!m_isDoc) return E_FAIL;
  return Parse(text, std::string(), true, ok);
}

HRESULT XmlNodeObj::save(_variant_t destination) {
  if (!m_isDoc) return E_FAIL;
  if (destination.vt == VT_UNKNOWN || destination.vt == VT_DISPATCH) {
    XmlNodeObj* other = From(destination.punkVal);
    if (!other || !other->m_isDoc) return E_INVALIDARG;
    std::string xml;
    // Saving into another document passes through text, as load does. The target gets a tree of
    // its own, and its load decides between S_OK and E_FAIL.
    get_xml(&xml);
    VARIANT_BOOL ok = 0;
    HRESULT hr = other->loadXML(xml, &ok);
    return FAILED(hr) ? hr : (ok ? S_OK : E_FAIL);
  }
  if (destination.vt != VT_BSTR || destination.bstrVal.empty()) return E_INVALIDARG;
  if (!xmlDocGetRootElement(m_data->doc)) return E_FAIL;
  std::string path = destination.bstrVal;
  if (path.find("://") != std::string::npos) return E_ACCESSDENIED;
  // The encoding the document was loaded with, or that its text declared, is used again; without
  // one the file is written as UTF-8.
  const char* enc = m_data->doc->encoding ? reinterpret_cast<const char*>(m_data->doc->encoding) : "UTF-8";
  // Serialised in memory, then put in place of the file at once.
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) return E_OUTOFMEMORY;
  xmlSaveCtxtPtr sc = xmlSaveToBuffer(buffer, enc, XML_SAVE_AS_XML);
  if (!sc) {
    xmlBufferFree(buffer);
    return E_FAIL;
  }
  long r = xmlSaveDoc(sc, m_data->doc);
  // Closing flushes the remaining output into the buffer and frees the save context, so it must
  // run even if saving failed, and before the buffer is read.
  int c = xmlSaveClose(sc);
  // The file is touched only if both steps succeeded, so a failed serialisation leaves the
  // existing file as it is.
  const bool saved = r >= 0 && c >= 0 &&
                     plat::ReplaceFileContents(path, xmlBufferContent(buffer), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  // Tells the two failures apart: E_FAIL if the tree could not be written out, E_ACCESSDENIED if
  // the file could not be replaced.
  if (r < 0 || c < 0) return E_FAIL;
  return saved ? S_OK : E_ACCESSDENIED;
}

// -1 is the value of VARIANT_TRUE, which has all bits set; callers should test for nonzero and not
// for 1.
HRESULT XmlNodeObj::get_validateOnParse(VARIANT_BOOL* v) { *v = m_validateOnParse ? -1 : 0; return S_OK; }
HRESULT XmlNodeObj::put_validateOnParse(VARIANT_BOOL v) { m_validateOnParse = v != 0; return S_OK; }
HRESULT XmlNodeObj::get_resolveExternals(VARIANT_BOOL* v) { *v = m_resolveExternals ? -1 : 0; return S_OK; }
// External resources are never loaded; the setting is kept for callers that read it back.
HRESULT XmlNodeObj::put_resolveExternals(VARIANT_BOOL v) { m_resolveExternals = v != 0; return S_OK; }
HRESULT XmlNodeObj::get_preserveWhiteSpace(VARIANT_BOOL* v) { *v = m_preserveWhiteSpace ? -1 : 0; return S_OK; }
HRESULT XmlNodeObj::put_preserveWhiteSpace(VARIANT_BOOL v) { m_preserveWhiteSpace = v != 0; return S_OK; }
HRESULT XmlNodeObj::put_onreadystatechange(_variant_t) { return S_OK; }
HRESULT XmlNodeObj::put_ondataavailable(_variant_t) { return S_OK; }
HRESULT XmlNodeObj::put_ontransformnode(_variant_t) { return S_OK; }

HRESULT XmlNodeObj::get_namespaces(IXMLDOMSchemaCollection** namespaces) {
  if (!m_isDoc) return E_FAIL;
  // The namespaces in use in the document, as a read-only collection.
  auto* c = new XmlSchemaCollectionObj();
  c->AddRef();
  // A namespace URI is added once, however many elements declare it and under whatever prefix.
  // Only declarations are looked at, so the tree is walked through its elements.
  std::set<std::string> seen;
  std::vector<xmlNodePtr> todo;
  if (xmlDocGetRootElement(m_data->doc)) todo.push_back(xmlDocGetRootElement(m_data->doc));
  while (!todo.empty()) {
    xmlNodePtr n = todo.back();
    todo.pop_back();
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
      if (ns->href && seen.insert(S(ns->href)).second) c->AddNamespaceOnly(S(ns->href));
    for (xmlNodePtr k = n->children; k; k = k->next)
      if (k->type == XML_ELEMENT_NODE) todo.push_back(k);
  }
  *namespaces = c;
  return S_OK;
}
HRESULT XmlNodeObj::get_schemas(_variant_t* schemas) {
  *schemas = m_schemas;
  return m_schemas.vt == VT_EMPTY ? S_FALSE : S_OK;
}
HRESULT XmlNodeObj::putref_schemas(_variant_t schemas) {
  // An empty or null variant detaches the schemas. Otherwise the object must be this library's own
  // collection, because validate needs its implementation and not just its interface.
  if (schemas.vt != VT_EMPTY && schemas.vt != VT_NULL &&
      !((schemas.vt == VT_UNKNOWN || schemas.vt == VT_DISPATCH) && XmlSchemaCollectionObj::From(schemas.punkVal)))
    return E_INVALIDARG;
  m_schemas = schemas;
  return S_OK;
}

HRESULT XmlNodeObj::validate(IXMLDOMParseError** error) {
  if (!m_isDoc) return E_FAIL;
  ParseErrorInfo info;
  HRESULT hr = S_OK;
  xmlNodePtr root = xmlDocGetRootElement(m_data->doc);
  XmlSchemaCollectionObj* coll =
      (m_schemas.vt == VT_UNKNOWN || m_schemas.vt == VT_DISPATCH) ? XmlSchemaCollectionObj::From(m_schemas.punkVal) : nullptr;
  // Without a root or without schemas nothing can be checked. This is reported through the error
  // object and S_FALSE, so a caller has to look at more than FAILED.
  if (!root) {
    info.code = static_cast<long>(0xC00CE224u);
    info.reason = "The document has no document element.";
    hr = S_FALSE;
  } else if (!coll) {
    info.code = static_cast<long>(0xC00CE224u);
    info.reason = "No schema is associated with the document.";
    hr = S_FALSE;
  } else {
    // The namespace of the document element is passed on for the check; it is an empty string if
    // the element has none.
    std::string ns = root->ns ? S(root->ns->href) : std::string();
    hr = coll->ValidateDoc(m_data->doc, ns, &info);
    if (FAILED(hr)) return hr;
  }
  auto* e = new XmlParseErrorObj(info);
  e->AddRef();
  *error = e;
  return hr;
}

HRESULT XmlNodeObj::setProperty(const std::string& name, _variant_t value) {
  if (!m_isDoc) return E_FAIL;
  if (name == "SelectionLanguage") {
    // The name is kept so that getProperty can return it. EvalXPath does not consult it:
    // expressions are read as XPath under either setting.
    if (value.vt != VT_BSTR || (value.bstrVal != "XPath" && value.bstrVal != "XSLPattern")) return E_FAIL;
    m_selectionLanguage = value.bstrVal;
    return S_OK;
  }
  if (name == "SelectionNamespaces") {
    if (value.vt != VT_BSTR) return E_FAIL;
    // Stored as text and taken apart by EvalXPath on each evaluation, so a malformed declaration
    // is not reported here but shows up as an unknown prefix in a later query.
    m_selectionNamespaces = value.bstrVal;
    return S_OK;
  }
  if (name == "ProhibitDTD") {
    if (value.vt != VT_BOOL) return E_FAIL;
    // Read by Parse, so it applies from the next load on and not to the tree already there.
    m_prohibitDtd = value.boolVal != 0;
    return S_OK;
  }
  // These names are accepted so that callers which set them can go on, but their values are not
  // kept, and getProperty does not know them. A name outside the list is an error.
  if (name == "NewParser" || name == "ServerHTTPRequest" || name == "AllowDocumentFunction" ||
      name == "AllowXsltScript" || name == "ResolveExternals" || name == "UseInlineSchema" ||
      name == "MultipleErrorMessages" || name == "ValidateOnParse")
    return S_OK;
  return E_INVALIDARG;
}

HRESULT XmlNodeObj::getProperty(const std::string& name, _variant_t* value) {
  if (!m_isDoc) return E_FAIL;
  if (name == "SelectionLanguage") { *value = _variant_t::FromUtf8(m_selectionLanguage); return S_OK; }
  if (name == "SelectionNamespaces") { *value = _variant_t::FromUtf8(m_selectionNamespaces); return S_OK; }
  if (name == "ProhibitDTD") { *value = _variant_t(m_prohibitDtd); return S_OK; }
  return E_INVALIDARG;
}

// ---------------------------------------------------------------------------
// Node lists

XmlNodeListObj::XmlNodeListObj(XmlNodeObj* context, std::vector<xmlNodePtr> nodes, std::string expr)
    : m_context(context), m_data(context->Data()), m_live(false), m_nodes(std::move(nodes)), m_expr(std::move(expr)) {
  // A snapshot list also shares the data block its nodes belong to, so they stay valid if the
  // document is loaded anew while the list is in use.
  m_context->AddRef();
}
// A live list stores no nodes at the start; Items reads them from the parent when asked.
XmlNodeListObj::XmlNodeListObj(XmlNodeObj* parent) : m_context(parent), m_live(true) { m_context->AddRef(); }
XmlNodeListObj::~XmlNodeListObj() { m_context->Release(); }

HRESULT XmlNodeListObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // A live list does not offer the selection interface, since it has no expression to evaluate and
  // its nodes are not its own to remove.
  if (riid == IID_IUnknown || riid == IID_IXMLDOMNodeList || (riid == IID_IXMLDOMSelection && !m_live)) {
    *ppv = static_cast<IXMLDOMSelection*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

const std::vector<xmlNodePtr>& XmlNodeListObj::Items() const {
  if (!m_live) return m_nodes;
  const xmlNodePtr parent = m_context->Node();
  const uint64_t now = m_context->Data()->generation;
  // The children are gathered again only if the parent's node or the generation has changed. A
  // loop over get_item thus costs one pass in all, not one per index. The node is compared too,
  // because a document gets another one when it is loaded anew.
  if (m_childrenOf != parent || m_childrenGeneration != now) {
    m_children = ChildrenOf(parent);
    m_childrenOf = parent;
    m_childrenGeneration = now;
  }
  return m_children;
}

HRESULT XmlNodeListObj::get_item(long index, IXMLDOMNode** node) {
  const auto& items = Items();
  if (index < 0 || static_cast<size_t>(index) >= items.size()) {
    *node = nullptr;
    return S_FALSE;
  }
  *node = XmlNodeObj::Wrap(m_context->DocObj(), m_live ? m_context->Data() : m_data, items[index]);
  return S_OK;
}
HRESULT XmlNodeListObj::get_length(long* length) {
  *length = static_cast<long>(Items().size());
  return S_OK;
}
HRESULT XmlNodeListObj::nextNode(IXMLDOMNode** node) {
  HRESULT hr = get_item(m_pos, node);
  // The position moves only after a hit, so at the end of the list repeated calls go on returning
  // S_FALSE until reset.
  if (hr == S_OK) ++m_pos;
  return hr;
}
HRESULT XmlNodeListObj::reset() {
  m_pos = 0;
  return S_OK;
}
HRESULT XmlNodeListObj::get__newEnum(IUnknown** e) {
  // The list enumerates itself: a fresh copy positioned at the start.
  auto* c = m_live ? new XmlNodeListObj(m_context) : new XmlNodeListObj(m_context, m_nodes, m_expr);
  // The constructor took the context's present block, which after a load is not the one these
  // nodes belong to, so the list's own block is put in its place.
  c->m_data = m_data;
  c->AddRef();
  *e = static_cast<IXMLDOMSelection*>(c);
  return S_OK;
}
HRESULT XmlNodeListObj::get_expr(std::string* expr) {
  *expr = m_expr;
  return S_OK;
}
HRESULT XmlNodeListObj::Evaluate() {
  std::vector<xmlNodePtr> nodes;
  HRESULT hr = EvalXPath(m_context, m_expr, &nodes);
  if (FAILED(hr)) return hr;
  // The old result is replaced only after the evaluation succeeded, and the nodes and the block
  // that owns them change together.
  m_nodes = std::move(nodes);
  m_data = m_context->Data();
  m_pos = 0;
  return S_OK;
}
HRESULT XmlNodeListObj::put_expr(const std::string& expr) {
  if (m_live) return E_FAIL;
  std::string old = m_expr;
  // Evaluate reads m_expr, so it must be set beforehand; on failure the old expression returns and
  // still matches the nodes in the list.
  m_expr = expr;
  HRESULT hr = Evaluate();
  if (FAILED(hr)) m_expr = old;
  return hr;
}
HRESULT XmlNodeListObj::get_context(IXMLDOMNode** node) {
  m_context->AddRef();
  *node = m_context;
  return S_OK;
}
HRESULT XmlNodeListObj::putref_context(IXMLDOMNode* node) {
  XmlNodeObj* n = XmlNodeObj::From(node);
  if (!n || m_live) return E_INVALIDARG;
  // The new context gets its reference before the old one loses its own, which keeps the node
  // alive if both are the same object.
  n->AddRef();
  XmlNodeObj* old = m_context;
  m_context = n;
  // A list without an expression, as getElementsByTagName makes it, only changes its context and
  // keeps its nodes. With one, the query runs again from the new node, and a failure restores the
  // old context.
  HRESULT hr = m_expr.empty() ? S_OK : Evaluate();
  if (FAILED(hr)) {
    m_context = old;
    n->Release();
    return hr;
  }
  old->Release();
  return S_OK;
}
HRESULT XmlNodeListObj::peekNode(IXMLDOMNode** node) { return get_item(m_pos, node); }
HRESULT XmlNodeListObj::matches(IXMLDOMNode* node, IXMLDOMNode** out) {
  XmlNodeObj* n = XmlNodeObj::From(node);
  if (!n) return E_INVALIDARG;
  // Compares tree nodes, so it only finds out whether the node is among the items; the expression
  // is not evaluated for it.
  for (xmlNodePtr p : Items())
    if (p == n->Node()) {
      node->AddRef();
      *out = node;
      return S_OK;
    }
  *out = nullptr;
  return S_FALSE;
}
HRESULT XmlNodeListObj::removeNext(IXMLDOMNode** node) {
  if (m_live) return E_FAIL;
  if (m_pos >= static_cast<long>(m_nodes.size())) {
    *node = nullptr;
    return S_FALSE;
  }
  xmlNodePtr n = m_nodes[m_pos];
  *node = XmlNodeObj::Wrap(m_context->DocObj(), m_data, n);
  // Attributes and nodes already out of the tree stay where they are and only leave the list.
  if (n->parent && n->type != XML_ATTRIBUTE_NODE && n->type != XML_DOCUMENT_NODE) {
    m_data->Changed();
    xmlUnlinkNode(n);
    m_data->orphans.insert(n);
  }
  // The following item moves into this position, so m_pos stays: after removing b from a, b, c at
  // position 1, the next call gets c.
  m_nodes.erase(m_nodes.begin() + m_pos);
  return S_OK;
}
HRESULT XmlNodeListObj::removeAll() {
  if (m_live) return E_FAIL;
  // A selected node inside another selected node is unlinked on its own as well, so each one ends
  // up as a separate orphan without a parent.
  for (xmlNodePtr n : m_nodes) {
    if (n->parent && n->type != XML_ATTRIBUTE_NODE && n->type != XML_DOCUMENT_NODE) {
      m_data->Changed();
      xmlUnlinkNode(n);
      m_data->orphans.insert(n);
    }
  }
  m_nodes.clear();
  m_pos = 0;
  return S_OK;
}
HRESULT XmlNodeListObj::clone(IXMLDOMSelection** out) {
  if (m_live) return E_FAIL;
  auto* c = new XmlNodeListObj(m_context, m_nodes, m_expr);
  c->m_data = m_data;
  c->AddRef();
  *out = c;
  return S_OK;
}
HRESULT XmlNodeListObj::getProperty(const std::string& name, _variant_t* value) {
  // Selection properties are held by the document object, so a change made through a list affects
  // the whole document.
  return m_context->DocObj()->getProperty(name, value);
}
HRESULT XmlNodeListObj::setProperty(const std::string& name, _variant_t value) {
  return m_context->DocObj()->setProperty(name, value);
}

// ---------------------------------------------------------------------------
// Named node maps

XmlNamedNodeMapObj::XmlNamedNodeMapObj(XmlNodeObj* owner, Kind kind) : m_owner(owner), m_kind(kind) {
  m_owner->AddRef();
}
XmlNamedNodeMapObj::~XmlNamedNodeMapObj() { m_owner->Release(); }

HRESULT XmlNamedNodeMapObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IXMLDOMNamedNodeMap) {
    *ppv = static_cast<IXMLDOMNamedNodeMap*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

const std::vector<xmlNodePtr>& XmlNamedNodeMapObj::Items() const {
  xmlNodePtr n = m_owner->Node();
  const uint64_t now = m_owner->Data()->generation;
  // As with live child lists, the items are reused until the owner's node or the generation
  // changes, so looking up many attributes by name does not gather them each time.
  if (m_itemsOf == n && m_itemsGeneration == now) return m_items;
  m_itemsOf = n;
  m_itemsGeneration = now;
  std::vector<xmlNodePtr>& r = m_items;
  r.clear();
  if (m_kind == Attributes) {
    for (xmlAttrPtr a = n->properties; a; a = a->next) r.push_back(reinterpret_cast<xmlNodePtr>(a));
  } else if (m_kind == Entities) {
    for (xmlNodePtr c = n->children; c; c = c->next)
      if (c->type == XML_ENTITY_DECL) r.push_back(c);
  }
  return r;
}

HRESULT XmlNamedNodeMapObj::getNamedItem(const std::string& name, IXMLDOMNode** node) {
  for (xmlNodePtr n : Items())
    if (QNameIs(n, name)) {
      *node = XmlNodeObj::Wrap(m_owner->DocObj(), m_owner->Data(), n);
      return S_OK;
    }
  *node = nullptr;
  return S_FALSE;
}
HRESULT XmlNamedNodeMapObj::setNamedItem(IXMLDOMNode* node, IXMLDOMNode** out) {
  if (m_kind != Attributes) return E_FAIL;
  XmlNodeObj* a = XmlNodeObj::From(node);
  if (!a || a->Node()->type != XML_ATTRIBUTE_NODE) return E_INVALIDARG;
  IXMLDOMAttribute* old = nullptr;
  // A displaced attribute comes back with a reference. The map returns the node that was set
  // instead, so this one has to be released.
  HRESULT hr = m_owner->setAttributeNode(static_cast<IXMLDOMAttribute*>(a), &old);
  if (FAILED(hr)) return hr;
  if (old) old->Release();
  node->AddRef();
  *out = node;
  return S_OK;
}
HRESULT XmlNamedNodeMapObj::removeNamedItem(const std::string& name, IXMLDOMNode** out) {
  if (m_kind != Attributes) return E_FAIL;
  for (xmlNodePtr n : Items())
    if (QName(n) == name) {
      *out = XmlNodeObj::Wrap(m_owner->DocObj(), m_owner->Data(), n);
      // Announcing the change makes the cached items stale, so the method returns from within the
      // loop and does not go on through them.
      m_owner->Data()->Changed();
      xmlUnlinkNode(n);
      m_owner->Data()->orphans.insert(n);
      return S_OK;
    }
  *out = nullptr;
  return S_FALSE;
}
HRESULT XmlNamedNodeMapObj::get_item(long index, IXMLDOMNode** node) {
  const auto& items = Items();
  if (index < 0 || static_cast<size_t>(index) >= items.size()) {
    *node = nullptr;
    return S_FALSE;
  }
  *node = XmlNodeObj::Wrap(m_owner->DocObj(), m_owner->Data(), items[index]);
  return S_OK;
}
HRESULT XmlNamedNodeMapObj::get_length(long* length) {
  *length = static_cast<long>(Items().size());
  return S_OK;
}
HRESULT XmlNamedNodeMapObj::getQualifiedItem(const std::string& baseName, const std::string& uri, IXMLDOMNode** node) {
  for (xmlNodePtr n : Items()) {
    // Matches by local name and namespace URI; the prefix plays no part. An attribute without a
    // namespace is found with an empty URI.
    std::string nsUri = n->ns ? S(n->ns->href) : std::string();
    if (S(n->name) == baseName && nsUri == uri) {
      *node = XmlNodeObj::Wrap(m_owner->DocObj(), m_owner->Data(), n);
      return S_OK;
    }
  }
  *node = nullptr;
  return S_FALSE;
}
HRESULT XmlNamedNodeMapObj::removeQualifiedItem(const std::string& baseName, const std::string& uri, IXMLDOMNode** node) {
  if (m_kind != Attributes) return E_FAIL;
  HRESULT hr = getQualifiedItem(baseName, uri, node);
  if (hr == S_OK) {
    // The lookup has just stored an object of this library in node, so the conversion back to the
    // tree node succeeds. The caller keeps that reference.
    xmlNodePtr n = XmlNodeObj::From(*node)->Node();
    m_owner->Data()->Changed();
    xmlUnlinkNode(n);
    m_owner->Data()->orphans.insert(n);
  }
  return hr;
}
HRESULT XmlNamedNodeMapObj::nextNode(IXMLDOMNode** node) {
  HRESULT hr = get_item(m_pos, node);
  if (hr == S_OK) ++m_pos;
  return hr;
}
HRESULT XmlNamedNodeMapObj::reset() {
  m_pos = 0;
  return S_OK;
}
HRESULT XmlNamedNodeMapObj::get__newEnum(IUnknown** e) {
  // The enumerator is a second map on the same owner with its own position, so using it does not
  // disturb nextNode on this one.
  auto* c = new XmlNamedNodeMapObj(m_owner, m_kind);
  c->AddRef();
  *e = c;
  return S_OK;
}

// ---------------------------------------------------------------------------

HRESULT XmlImplementationObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IXMLDOMImplementation) {
    *ppv = static_cast<IXMLDOMImplementation*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
HRESULT XmlImplementationObj::hasFeature(const std::string& feature, const std::string& version, VARIANT_BOOL* has) {
  std::string f;
  for (char c : feature) f += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The feature name is compared in lower case and an empty version matches: "XML" with "1.0" or
  // "" gives true, with "2.0" false.
  bool yes = (f == "xml" || f == "dom" || f == "ms-dom") && (version.empty() || version == "1.0");
  *has = yes ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace xmlwrap_impl
