// CoRegistry: the XML parameter file (writing, reading, merging).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "corelib/IKor3Variables.h"
#include "drivelink/DisconnectException.h"
#include "corelib/LockedBoxes.h"
#include "platform/atomicfile.h"
#include "platform/codepage.h"
#include "platform/gui/msgbox.h"
#include "registry/CoHandleProxy.h"
#include "registry/CoRegistry.h"
#include "registry/GuardedValues.h"
#include "registry/VariableText.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "xmlwrap/CComException.h"
#include "xmlwrap/XmlClassFactories.h"
#include "xmlwrap/XmlBounds.h"

namespace {

std::string Printf(const char* format, const std::string& a, const std::string& b = {}) {
    char buf[1200];
    std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
    return buf;
}

CXMLDOMDocument2 NewDocument() {
    CXMLDOMDocument2 doc = CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, CLSCTX_ALL);
    doc.SetProperty("SelectionLanguage", "XPath");
    doc.SetAsync(0);
    doc.SetPreserveWhiteSpace(-1);
    doc.SetResolveExternals(0);
    return doc;
}

// The root of a parameter file and its attributes.
struct FileHeader {
    CXMLDOMNode root;
    std::string type, revision, baseRevision;
};

// Loads a parameter file. False with the reason when it does not parse or
// declares entities: entity declarations have no place in a parameter file,
// and expanding them is how a small file is made to eat all memory.
bool LoadFile(CXMLDOMDocument2& doc, const char* path, std::string& reason) {
    if (!doc.Load(path)) {
        CXMLDOMParseError e = doc.GetParseError();
        char buf[1400];
        std::snprintf(buf, sizeof buf, "%sLine %ld:%ld - %s", e.GetReason().c_str(), e.GetLine(), e.GetLinepos(),
                      e.GetSrcText().c_str());
        reason = buf;
        return false;
    }
    CXMLDOMDocumentType type = doc.GetDoctype();
    if (!!type && type.GetEntities().GetLength() > 0) {
        reason = "The file declares entities, which a parameter file never holds.";
        return false;
    }
    return true;
}

bool ReadName(CXMLDOMNode& parm, std::string& name);

// A parameter's text as a line of the errors shows it: a secret's text goes
// into no log and no message.
std::string ShownText(const std::string& name, const std::string& text) {
    return GuardedValues::IsGuardedName(name.c_str()) ? std::string(GuardedValues::kMask) : text;
}

// A line of what a read lost or refused: in the errors the file's log
// keeps, the registry's trace log and the program's trace.
void ReportLine(CoRegistry& reg, const std::string& line, std::string& errors) {
    if (reg.IsTracing()) {
        reg.GetTraceLog().Add("   " + line);
        reg.GetTraceLog().EndLine();
    }
    errors += line + "\n";
    tqlTraceDlg::PostMsg("[CoRegistry::_ProcessParm]%s", line.c_str());
}

// A parameter a file gives again with another value loses the value given
// before: the later one is kept, and a line tells it. A value given again
// the same loses nothing.
void TellGivenAgain(CoRegistry& reg, const std::string& name, const std::string& text, std::string& errors) {
    ReportLine(reg,
               Printf("Parameter given again with another value, the later value is kept: [%s=%s]", name,
                      ShownText(name, text)),
               errors);
}

// Every Parm of every LoadRegistry section of the file's CaldrisPro element,
// in document order; after a section that asks for it, the calculation
// objects still waiting run, so that a later section is read with the units
// the earlier ones chose. A parameter whose text refers to an entity the
// file does not declare (one of an outside DTD, which is never read) has no
// text to take: it is left out, with a line.
void ApplySections(CoRegistry& reg, CXMLDOMNode& root, IKor3Variables* variables, std::string& errors,
                   int strict) {
    std::unordered_map<std::string, std::string> given;
    CXMLDOMNodeList sections = root.SelectNodes("LoadRegistry");
    for (long i = 0; i < sections.GetLength(); ++i) {
        CXMLDOMNode section = sections.GetItem(i);
        CXMLDOMNodeList parms = section.SelectNodes("Parm");
        for (long k = 0; k < parms.GetLength(); ++k) {
            CXMLDOMNode parm = parms.GetItem(k);
            std::string name;
            const bool named = ReadName(parm, name);
            std::string entity;
            CXMLDOMNodeList children = parm.GetChildNodes();
            for (long c = 0; c < children.GetLength() && entity.empty(); ++c) {
                CXMLDOMNode child = children.GetItem(c);
                if (child.GetNodeType() == NODE_ENTITY_REFERENCE) entity = child.GetNodeName();
            }
            if (!entity.empty()) {
                ReportLine(reg,
                           Printf("Parameter left out, its text uses the entity &%s; that the file does not "
                                  "declare: [%s]",
                                  entity, name),
                           errors);
                continue;
            }
            if (named) {
                const std::string text = parm.GetText();
                auto [it, first] = given.try_emplace(name, text);
                if (!first && it->second != text) TellGivenAgain(reg, name, text, errors);
                it->second = text;
            }
            reg._ProcessParm(variables, parm, errors, strict);
        }
        if (section.GetAttributes().TestNamedItem("InvokeUnits")) reg._InvokeNewCalcObjects();
    }
}

// The file's type and revisions in the registry trace log, as one line that
// begins with what is done ("Loading" or "Merging").
void LogHeader(TraceLog& log, const char* doing, const char* path, const FileHeader& h) {
    log.Add(std::string("\n") + doing + " XML data, using file: \"" + path + "\"\nRegistry Type: " + h.type +
            ", Registry Revision: " + h.revision + ", Quadrel Revision: " + h.baseRevision);
    log.EndLine();
}

// A parameter's "name" attribute; false when it has none.
bool ReadName(CXMLDOMNode& parm, std::string& name) {
    IXMLDOMElement* p = nullptr;
    if (!parm || FAILED(parm->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&p))) || !p) {
        CXMLDOMNode attribute = parm.GetAttributes().GetNamedItem("name");
        if (!attribute) return false;
        name = attribute.GetText();
        return true;
    }
    CXMLDOMElement element(p, 0);
    const _variant_t v = element.GetAttribute("name");
    if (v.vt != VT_BSTR) return false;
    name = plat::Utf8ToCp1252(v.bstrVal);
    return true;
}

// What a file read in one pass keeps from one parameter to the next (the
// same parameters come again and again): for each name, the handle the
// variables' GetVarHandleAtomic gave and its data node. The handle is taken
// again without asking while the answer cannot have changed: the tree keeps
// its shape, the name was found by registry ids (not by a user name, which a
// value holds), and the node keeps the user level and existence that
// GetVarHandleAtomic checks.
class ParmTargets {
public:
    explicit ParmTargets(size_t names) : m_names(names) {}
    // The name of the parameter read next (an index of the file's names).
    void SetName(uint32_t name) { m_name = name; }
    // Fetches ahead the nodes of a parameter read soon (while they are
    // alive: the tree kept its shape).
    void Prefetch(uint32_t name) const {
        if (name >= m_names.size() || !m_names[name].node || m_names[name].shape != DescNode::ShapeChanges()) return;
        const RegNode* node = m_names[name].node;
        node->PrefetchStore();
        if (const DescNode* desc = node->GetDesc()) desc->PrefetchStore();
    }
    // True with the handle and data node that GetVarHandleAtomic and
    // DataNodeOfHandle would give for the name now (the caller holds the
    // registry's lock).
    bool Recall(int& handle, RegNode*& node) const {
        if (m_name >= m_names.size()) return false;
        const Known& known = m_names[m_name];
        if (!known.lasting || known.shape != DescNode::ShapeChanges() || !known.node ||
            known.node->GetUserLevel(ULEVEL_PGM) != known.level ||
            (known.node->GetFlags() & DESCFLAG_DESCRIPTION) != known.description)
            return false;
        handle = known.handle;
        node = known.node;
        return true;
    }
    // The data node of the handle the proxy's AtomicHandle just gave for the
    // name (null when it names none: it is stored to by its address), kept
    // for the next time when the answer is lasting. shape: ShapeChanges()
    // read before the handle was asked for.
    RegNode* NodeOf(CoRegistry& reg, int handle, bool lasting, uint64_t shape) {
        RegNode* node = reg.DataNodeOfHandle(handle);
        if (m_name < m_names.size()) {
            Known& known = m_names[m_name];
            known = {shape, handle, node, 0, 0, lasting && node};
            if (known.lasting) {
                known.level = node->GetUserLevel(ULEVEL_PGM);
                known.description = node->GetFlags() & DESCFLAG_DESCRIPTION;
            }
        }
        return node;
    }

private:
    struct Known {
        uint64_t shape = 0;
        int handle = 0;
        RegNode* node = nullptr;
        uint16_t level = 0;
        uint32_t description = 0;
        bool lasting = false;
    };
    std::vector<Known> m_names;
    uint32_t m_name = UINT32_MAX;
};

// One parameter of a file: its name and text as the program holds them.
// With targets (a file read in one pass) a data node is found through them
// and its value stored in place (RegNode::SetLoadedValue); without, through
// the registry's generic calls. Both give the same result and messages.
HRESULT ProcessParmText(CoRegistry& reg, IKor3Variables* variables, bool named, const std::string& name,
                        const std::string& text, std::string& errors, int strict, ParmTargets* targets);

// ---- a file read in one pass ----
//
// A parameter file is read by the XML library's event parser straight into
// its sections and parameters: no document tree is built, which costs far
// more than the file's bytes. Only files of the plain form the program
// writes are read so; anything else (no such file, a parse error, entities,
// namespaces, markup inside a parameter) is read through the document as
// before, which gives the same result and the same messages for it.

// A file names the same parameters again and again: each name is kept once.
constexpr uint32_t kNoName = UINT32_MAX;

struct ReadParm {
    uint32_t name;             // in ReadFile::names, kNoName when the Parm has none
    uint32_t textAt, textSize;  // in ReadFile::texts (UTF-8)
};

struct NameKey {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct ReadSection {
    bool invokeUnits;
    size_t first, end;  // its parameters in ReadFile::parms
};

struct ReadFile {
    bool header[3] = {};
    std::string headerText[3];  // RegType, RegIrev, BaseIrev (UTF-8)
    std::vector<ReadSection> sections;
    std::vector<ReadParm> parms;
    std::string texts;
    std::vector<std::string> names;  // UTF-8, each once
    std::unordered_map<std::string, uint32_t, NameKey, std::equal_to<>> nameIndex;
};

struct EventState {
    ReadFile* file;
    xmlParserCtxtPtr ctxt;
    int depth = 0;
    bool rootSeen = false;
    bool inSection = false;
    bool inParm = false;
    bool refused = false;
};

EventState& StateOf(void* ctx) { return *static_cast<EventState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

// The document must read it.
void Refuse(EventState& st) {
    st.refused = true;
    xmlStopParser(st.ctxt);
}

bool Named(const xmlChar* name, const char* what) { return std::strcmp(reinterpret_cast<const char*>(name), what) == 0; }

// An attribute's value as the document holds it, false when a reference
// in it would need the document's decoding.
bool AttributeValue(const xmlChar** attribute, std::string_view& value) {
    const char* begin = reinterpret_cast<const char*>(attribute[3]);
    const char* end = reinterpret_cast<const char*>(attribute[4]);
    value = std::string_view(begin, static_cast<size_t>(end - begin));
    return value.find('&') == std::string_view::npos;
}

void OnStart(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int namespaces,
             const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    EventState& st = StateOf(ctx);
    if (st.refused) return;
    if (prefix || uri || namespaces) return Refuse(st);
    for (int i = 0; i < attributeCount; ++i)
        if (attributes[5 * i + 1] || attributes[5 * i + 2]) return Refuse(st);
    ++st.depth;
    if (st.inParm) return Refuse(st);
    ReadFile& file = *st.file;
    if (st.depth == 1) {
        if (!Named(localname, "CaldrisPro")) return Refuse(st);
        st.rootSeen = true;
        static const char* const kNames[3] = {"RegType", "RegIrev", "BaseIrev"};
        for (int i = 0; i < attributeCount; ++i)
            for (int k = 0; k < 3; ++k)
                if (!file.header[k] && Named(attributes[5 * i], kNames[k])) {
                    std::string_view v;
                    if (!AttributeValue(attributes + 5 * i, v)) return Refuse(st);
                    file.header[k] = true;
                    file.headerText[k] = std::string(v);
                }
    } else if (st.depth == 2 && Named(localname, "LoadRegistry")) {
        bool invoke = false;
        for (int i = 0; i < attributeCount; ++i) invoke = invoke || Named(attributes[5 * i], "InvokeUnits");
        st.inSection = true;
        file.sections.push_back({invoke, file.parms.size(), file.parms.size()});
    } else if (st.depth == 3 && st.inSection && Named(localname, "Parm")) {
        ReadParm parm{kNoName, 0, 0};
        for (int i = 0; i < attributeCount; ++i)
            if (Named(attributes[5 * i], "name")) {
                std::string_view v;
                if (!AttributeValue(attributes + 5 * i, v)) return Refuse(st);
                if (auto it = file.nameIndex.find(v); it != file.nameIndex.end()) {
                    parm.name = it->second;
                } else {
                    if (file.names.size() >= kNoName) return Refuse(st);
                    parm.name = static_cast<uint32_t>(file.names.size());
                    file.names.emplace_back(v);
                    file.nameIndex.emplace(std::string(v), parm.name);
                }
                break;
            }
        parm.textAt = static_cast<uint32_t>(file.texts.size());
        file.parms.push_back(parm);
        st.inParm = true;
    }
}

void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    EventState& st = StateOf(ctx);
    if (st.refused) return;
    ReadFile& file = *st.file;
    if (st.depth == 3 && st.inParm) {
        ReadParm& parm = file.parms.back();
        parm.textSize = static_cast<uint32_t>(file.texts.size() - parm.textAt);
        st.inParm = false;
    } else if (st.depth == 2 && st.inSection) {
        file.sections.back().end = file.parms.size();
        st.inSection = false;
    }
    --st.depth;
}

void OnText(void* ctx, const xmlChar* text, int size) {
    EventState& st = StateOf(ctx);
    if (!st.inParm || st.refused) return;
    std::string& texts = st.file->texts;
    if (texts.size() + static_cast<size_t>(size) > UINT32_MAX) return Refuse(st);
    texts.append(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

void OnReference(void* ctx, const xmlChar*) { Refuse(StateOf(ctx)); }

void OnEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) { Refuse(StateOf(ctx)); }

// The file's bytes, read in pieces as the parser asks for them.
struct ByteSource {
    std::string_view bytes;
    size_t at = 0;
};

int ReadChunk(void* context, char* buffer, int size) {
    ByteSource& source = *static_cast<ByteSource*>(context);
    const size_t n = std::min(static_cast<size_t>(size), source.bytes.size() - source.at);
    std::memcpy(buffer, source.bytes.data() + source.at, n);
    source.at += n;
    return static_cast<int>(n);
}

int CloseNothing(void*) { return 0; }

// False when the document must read the file.
bool ReadInOnePass(std::string_view bytes, ReadFile& file) {
    // Room for what a file of this size holds, so that nothing is moved as
    // it grows (a parameter's line is some 40 bytes or more).
    if (bytes.size() < UINT32_MAX) {
        file.texts.reserve(bytes.size() / 2);
        file.parms.reserve(bytes.size() / 40);
    }
    ByteSource source{bytes};

    xmlInitParser();
    // The DTD's declarations are taken as the library takes them; no
    // entity, no outside subset. The file is read in pieces as it is parsed.
    xmlSAXHandler sax{};
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = OnStart;
    sax.endElementNs = OnEnd;
    sax.characters = OnText;
    sax.ignorableWhitespace = OnText;
    sax.cdataBlock = OnText;
    sax.reference = OnReference;
    sax.entityDecl = OnEntityDecl;
    sax.unparsedEntityDecl = nullptr;
    sax.externalSubset = nullptr;
    sax.resolveEntity = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.error = nullptr;
    sax.warning = nullptr;
    sax.serror = nullptr;
    xmlParserCtxtPtr ctxt =
        xmlCreateIOParserCtxt(&sax, nullptr, ReadChunk, CloseNothing, &source, XML_CHAR_ENCODING_NONE);
    if (!ctxt) return false;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_BIG_LINES);
    EventState st{&file, ctxt};
    ctxt->_private = &st;
    xmlParseDocument(ctxt);
    const bool ok = ctxt->wellFormed && !st.refused && st.rootSeen && st.depth == 0;
    if (ctxt->myDoc) {
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    return ok;
}

// The program's text of a file's (UTF-8) text.
std::string ProgramText(std::string_view utf8) {
    for (unsigned char c : utf8)
        if (c >= 0x80) return plat::Utf8ToCp1252(utf8);
    return std::string(utf8);
}

// A parameter file read either way.
struct LoadedFile {
    bool inOnePass = false;
    ReadFile read;
    CXMLDOMDocument2 doc;
};

// Reads a file; false with the reason as LoadFile gives it. A file beyond
// the bounds of a parameter file is refused before any parser sees it, with
// the reason naming the file and the bound (refused set).
bool LoadParmFile(LoadedFile& file, const char* path, std::string& reason, bool& refused) {
    refused = false;
    const std::string target = plat::Cp1252ToUtf8(path ? path : "");
    std::string bytes;
    xmlbounds::Result checked;
    if (!target.empty() && target.find("://") == std::string::npos &&
        xmlbounds::ReadChecked(target, CoRegistry::kParmFileBounds, bytes, checked)) {
        if (checked.breach != xmlbounds::Breach::None) {
            refused = true;
            reason = "\"" + std::string(path) + "\" is not read: " +
                     xmlbounds::Describe(checked, CoRegistry::kParmFileBounds) +
                     ", which a parameter file never does.";
            return false;
        }
        file.inOnePass = ReadInOnePass(bytes, file.read);
        if (file.inOnePass) return true;
    }
    file.read = ReadFile();
    file.doc = NewDocument();
    return LoadFile(file.doc, path, reason);
}

// The root and its three attributes of a file read either way; false with
// the reason when the file lacks them (it is no parameter file).
bool ReadHeaderOf(LoadedFile& file, FileHeader& h, std::string& reason) {
    static const char* const kNames[3] = {"RegType", "RegIrev", "BaseIrev"};
    std::string* out[3] = {&h.type, &h.revision, &h.baseRevision};
    if (file.inOnePass) {
        for (int i = 0; i < 3; ++i) {
            if (!file.read.header[i]) {
                reason = std::string("The root element CaldrisPro has no attribute ") + kNames[i] + ".";
                return false;
            }
            *out[i] = ProgramText(file.read.headerText[i]);
        }
        return true;
    }
    h.root = file.doc.SelectSingleNode("//CaldrisPro");
    if (!h.root) {
        CXMLDOMElement top = file.doc.GetDocumentElement();
        reason = "The root element is " + (!top ? std::string("missing") : "<" + top.GetNodeName() + ">") +
                 ", where a parameter file has <CaldrisPro>.";
        return false;
    }
    CXMLDOMNamedNodeMap attributes = h.root.GetAttributes();
    for (int i = 0; i < 3; ++i) {
        if (!attributes.TestNamedItem(kNames[i])) {
            reason = std::string("The root element CaldrisPro has no attribute ") + kNames[i] + ".";
            return false;
        }
        *out[i] = attributes.GetNamedItem(kNames[i]).GetText();
    }
    return true;
}

void ApplyFile(CoRegistry& reg, LoadedFile& file, FileHeader& header, IKor3Variables* variables, std::string& errors,
               int strict) {
    if (!file.inOnePass) return ApplySections(reg, header.root, variables, errors, strict);
    const ReadFile& read = file.read;
    const std::string_view texts(read.texts);
    // Each name in the program's text, made once; and its data node.
    std::vector<std::string> names(read.names.size());
    for (size_t i = 0; i < names.size(); ++i) names[i] = ProgramText(read.names[i]);
    ParmTargets targets(names.size());
    const std::string none;
    // Where each name's text was last given.
    struct Given {
        uint32_t at = 0, size = UINT32_MAX;
    };
    std::vector<Given> given(names.size());
    for (const ReadSection& section : read.sections) {
        for (size_t i = section.first; i < section.end; ++i) {
            const ReadParm& p = read.parms[i];
            const bool named = p.name != kNoName;
            if (i + 2 < section.end) targets.Prefetch(read.parms[i + 2].name);
            targets.SetName(p.name);
            std::string text = ProgramText(texts.substr(p.textAt, p.textSize));
            if (named) {
                Given& before = given[p.name];
                if (before.size != UINT32_MAX &&
                    texts.substr(before.at, before.size) != texts.substr(p.textAt, p.textSize))
                    TellGivenAgain(reg, names[p.name], text, errors);
                before = {p.textAt, p.textSize};
            }
            ProcessParmText(reg, variables, named, named ? names[p.name] : none, text, errors, strict, &targets);
        }
        if (section.invokeUnits) reg._InvokeNewCalcObjects();
    }
}

// Releases the variables interface at the end of a read.
struct VariablesRef {
    IKor3Variables* p;
    ~VariablesRef() {
        if (p) p->Release();
    }
};

}  // namespace

// ---- writing ----

// The file is written as text straight from the tree, as the XML library
// writes a document of the same nodes (the prolog's declarations as it
// gives them back).
const char* const kSavedProlog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE CaldrisPro [\n"
    "<!ELEMENT CaldrisPro (FileDate? , LoadRegistry*)>\n"
    "<!ELEMENT FileDate (#PCDATA)>\n"
    "<!ELEMENT LoadRegistry (Parm | Data)*>\n"
    "<!ELEMENT Parm (#PCDATA)>\n"
    "<!ELEMENT Data (#PCDATA)>\n"
    "<!ATTLIST CaldrisPro RegType CDATA #REQUIRED>\n"
    "<!ATTLIST CaldrisPro RegIrev CDATA #REQUIRED>\n"
    "<!ATTLIST CaldrisPro BaseIrev CDATA #REQUIRED>\n"
    "<!ATTLIST LoadRegistry InvokeUnits CDATA #IMPLIED>\n"
    "<!ATTLIST Parm name CDATA #REQUIRED>\n"
    "]>\n"
    "<!-- This File is created by Caldris Pro by executing file save -->\n";

void CoRegistry::_EncodeFile(const char* path) {
    Guard guard = Lock();
    const std::string target = plat::Cp1252ToUtf8(path ? path : "");
    if (target.empty()) CComException::Throw(E_INVALIDARG);
    if (target.find("://") != std::string::npos) CComException::Throw(E_ACCESSDENIED);
    std::string date;
    GetDateTime(date);
    // The texts keep their room from one save to the next on a thread (up
    // to a size): growing them anew each time costs more than writing them.
    thread_local RegNode::XmlGroupText groups[3];
    thread_local std::string sections[3];
    thread_local std::string text;
    for (auto& g : groups) {
        g.text.clear();
        g.eventSeen = g.separatorAtStart = g.separatorDue = false;
    }
    struct Trim {
        ~Trim() {
            constexpr size_t kKept = size_t{1} << 20;
            for (auto& g : groups)
                if (g.text.capacity() > kKept) std::string().swap(g.text);
            for (auto& s : sections)
                if (s.capacity() > kKept) std::string().swap(s);
            if (text.capacity() > 3 * kKept) std::string().swap(text);
        }
    } trim;
    if (m_pDataRoot) m_pDataRoot->WriteXmlGroups(groups);
    RegNode::JoinXmlGroups(groups, sections);
    text.clear();
    text.reserve(4096 + sections[0].size() + sections[1].size() + sections[2].size());
    text += kSavedProlog;
    text += "<CaldrisPro RegType=\"";
    XmlEscapeInto(text, _GetStrRegistryType(), true);
    text += "\" RegIrev=\"" + std::to_string(static_cast<int>(m_eInterfaceRev)) + "\" BaseIrev=\"" +
            std::to_string(static_cast<unsigned>(m_nBaseInterfaceRev)) + "\">\n  <FileDate>";
    XmlEscapeInto(text, date, false);
    text += "</FileDate>\n";
    const std::string stars(68, '*');
    for (int n = 1; n <= 3; ++n) {
        text += "\n\n\n\t<!--" + stars + "-->\n\t<!--" + stars + "-->\n\t<!--Step " + std::to_string(n) +
                "-->\n\t<LoadRegistry InvokeUnits=\"YES\"";
        if (sections[n - 1].empty()) {
            text += "/>";
        } else {
            text += ">";
            text += sections[n - 1];
            text += "</LoadRegistry>";
        }
    }
    text += "</CaldrisPro>\n";
    // The text replaces the file as a whole (a failed save leaves the old
    // file whole, and the file keeps its mode).
    if (!plat::ReplaceFileContents(target, text)) CComException::Throw(E_ACCESSDENIED);
}

// ---- reading and merging ----

BOOL CoRegistry::_DecodeFile(const char* path, std::string& errors) {
    Guard guard = Lock();
    LoadedFile file;
    std::string reason;
    bool refused = false;
    if (!LoadParmFile(file, path, reason, refused)) {
        tqlTraceDlg::PostMsg("[CoRegistry::_DecodeFile] Error in loading file [%s]", path);
        errors += reason + "\n";
        return FALSE;
    }
    VariablesRef variables{CoHandleProxy::MakeVariables(this)};
    if (!variables.p) {
        const char* text = "Kor3 Internal Error[CoRegistry::_DecodeFile], failed to get interface IKor3Variables.";
        errors += std::string(text) + "\n";
        tqlTraceDlg::PostMsg("%s", text);
        return FALSE;
    }
    variables.p->SetXolAdvSysMode(static_cast<EnumUserLevel>(15), static_cast<EnumUserLevelGroup>(0));
    try {
        FileHeader header;
        if (!ReadHeaderOf(file, header, reason)) {
            tqlTraceDlg::PostMsg("[CoRegistry::_DecodeFile] %s", reason.c_str());
            errors += reason + "\n";
            return FALSE;
        }
        if (IsTracing()) LogHeader(m_traceLog, "Loading", path, header);
        SetRegistryState(REGSTATE_BUILDING);
        const RegTypeEnum type = _GetRegistryTypeFromString(header.type);
        if (FAILED(Create(type, static_cast<RevEnum>(std::atoi(header.revision.c_str()))))) {
            const char* text = "[CoRegistry::_DecodeFile] ERROR  failed to create registry";
            tqlTraceDlg::PostMsg("%s", text);
            errors = std::string(text) + "\n";
            return FALSE;
        }
        if (FAILED(LoadCustomMotors(static_cast<unsigned short>(std::atoi(header.baseRevision.c_str()))))) {
            const char* text = "[CoRegistry::_DecodeFile] failed to load motors from DDF files.";
            tqlTraceDlg::PostMsg("%s", text);
            errors = std::string(text) + "\n";
            return FALSE;
        }
        ApplyFile(*this, file, header, variables.p, errors, 1);
        m_valuesFromFile = true;
        ++m_valuesLoaded;
    } catch (const std::exception&) {
        // A file that can't be read as a whole fails the open: the registry
        // stays not created rather than half loaded.
        const char* text = "[CoRegistry::_DecodeFile] XML threw an Exception";
        tqlTraceDlg::PostMsg("%s", text);
        errors += std::string(text) + "\n";
        _ClearCreated();
        SetRegistryState(REGSTATE_BUILDING);
        return FALSE;
    }
    guard.unlock();  // the motor check may show a dialog
    _FinishLoadWithMotorCheck("[CoRegistry::_DecodeFile] Verify motor.");
    return TRUE;
}

BOOL CoRegistry::_XMLMergeFile(const char* path, std::string& errors) {
    Guard guard = Lock();
    LoadedFile file;
    std::string reason;
    bool refused = false;
    if (!LoadParmFile(file, path, reason, refused)) {
        tqlTraceDlg::PostMsg("[CoRegistry::_XMLMergeFile] Error in loading file [%s]", path);
        // A file refused for its bounds was never parsed: its reason names
        // the file and the bound.
        lockedboxes::ShowBox(refused ? reason + "\n\nNothing is merged." : Printf("%s has an XML Error\n\n%s", path, reason),
                             refused ? MB_OK | MB_ICONSTOP : MB_OK);
        errors += reason + "\n";
        return FALSE;
    }
    VariablesRef variables{CoHandleProxy::MakeVariables(this)};
    if (!variables.p) {
        const char* text = "Internal Error: Failed to get interface IKor3Variables.";
        errors += std::string(text) + "\n";
        tqlTraceDlg::PostMsg("[CoRegistry::_XMLMergeFile]%s", text);
        return FALSE;
    }
    variables.p->SetXolAdvSysMode(static_cast<EnumUserLevel>(15), static_cast<EnumUserLevelGroup>(0));
    try {
        FileHeader header;
        if (!ReadHeaderOf(file, header, reason)) {
            // Not a parameter file: nothing is merged, and the user is told.
            tqlTraceDlg::PostMsg("[CoRegistry::_XMLMergeFile] %s", reason.c_str());
            lockedboxes::ShowBox(Printf("%s is not a parameter file: nothing is merged.\n\n%s", path, reason),
                                 MB_OK | MB_ICONSTOP);
            errors += reason + "\n";
            return FALSE;
        }
        if (IsTracing()) LogHeader(m_traceLog, "Merging", path, header);
        const std::string ours = _GetStrRegistryType();
        const int rev = std::atoi(header.revision.c_str());
        if (header.type != ours || rev != static_cast<int>(m_eInterfaceRev)) {
            char text[700];
            std::snprintf(text, sizeof text,
                          "%s was saved for registry type %s, interface revision %d; this project is %s, interface "
                          "revision %d.\n\nOnly the parameters that this project has are merged.",
                          path, header.type.c_str(), rev, ours.c_str(), static_cast<int>(m_eInterfaceRev));
            tqlTraceDlg::PostMsg("[CoRegistry::_XMLMergeFile] %s", text);
            lockedboxes::ShowBox(text, MB_OK | MB_ICONWARNING);  // shown once the lock is let go
        }
        ApplyFile(*this, file, header, variables.p, errors, 0);
    } catch (const std::exception&) {
        const char* text = "[CoRegistry::_XMLMergeFile] XML threw an Exception";
        tqlTraceDlg::PostMsg("%s", text);
        errors += std::string(text) + "\n";
        return FALSE;
    }
    guard.unlock();  // the motor check may show a dialog
    _FinishLoadWithMotorCheck("[CoRegistry::_DecodeFile] Verify motor.");
    return TRUE;
}

// ---- one parameter ----

RegNode* CoRegistry::DataNodeOfHandle(int handle) {
    Guard guard = Lock();
    DescNode* node = NodeFromVarHandle(handle);
    if (!node || node->GetOwner() != this || !m_pDataRoot) return nullptr;
    // Its address, as GetVarHandleRegAddr makes it, names it from the data
    // root: the ids below the root plus the closing zero must fit.
    // The look-up by address takes the first child of each id on the way.
    size_t depth = 0;
    DescNode* n = node;
    for (; n && n != m_pDataRoot.get(); n = n->GetParent()) {
        if (++depth + 1 > MAX_REGISTRY_DEPTH) return nullptr;
        DescNode* parent = n->GetParent();
        if (!parent || (n != node && (n->GetId() & 0xF000) == 0) || parent->FindChild(n->GetId()) != n) return nullptr;
    }
    if (!n || depth == 0) return nullptr;
    return dynamic_cast<RegNode*>(node);
}

HRESULT CoRegistry::_ProcessParm(IKor3Variables* variables, CXMLDOMNode& parm, std::string& errors, int strict) {
    std::string name;
    // The name is read off the element in place: a file holds tens of
    // thousands of parameters.
    const bool named = ReadName(parm, name);
    return ProcessParmText(*this, variables, named, name, parm.GetText(), errors, strict, nullptr);
}

namespace {

HRESULT ProcessParmText(CoRegistry& reg, IKor3Variables* variables, bool named, const std::string& name,
                        const std::string& text, std::string& errors, int strict, ParmTargets* targets) {
    CoRegistry::Guard guard = reg.Lock();
    std::string error;
    // What the name reaches: a data node of this registry, or else the
    // address of the node it names.
    RegNode* target = nullptr;
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {};
    // A secret's text goes into no log and no message: known by its name,
    // or by the parameter its name reaches however it was written (the
    // resolver takes case, indices and defaults a name check cannot).
    // (Asked only when a line is logged or refused: the check costs more
    // than the store of a value.)
    auto shown = [&]() -> std::string {
        const bool secret = GuardedValues::IsGuardedName(name.c_str()) || GuardedValues::IsGuarded(target) ||
                            GuardedValues::IsGuarded(address);
        return secret ? std::string(GuardedValues::kMask) : text;
    };
    const bool tracing = reg.IsTracing();
    auto log = [&](const std::string& line) {
        reg.GetTraceLog().Add(line);
        reg.GetTraceLog().EndLine();
    };
    if (!named) error = Printf("Parm without a name: [%s]", shown());
    int handle = 0;
    RegNode* known = nullptr;
    const bool recalled = error.empty() && targets && targets->Recall(handle, known);
    // Read before the look-up: a change after it makes what is kept stale.
    const uint64_t shape = DescNode::ShapeChanges();
    bool lasting = false;
    CoHandleProxy* proxy = targets ? CoHandleProxy::Of(variables) : nullptr;
    const auto lookUp = [&] {
        const int length = static_cast<int>(name.size());
        return proxy ? proxy->AtomicHandle(name.c_str(), length, handle, lasting)
                     : variables->GetVarHandleAtomic(name.c_str(), length, handle);
    };
    const bool found = error.empty() && (recalled || SUCCEEDED(lookUp()));
    // A data node of this registry is stored to as it is; anything else
    // (a description that stands for an instance not made yet) by its
    // address, which names the data node there if any.
    if (found) {
        target = recalled ? known : targets ? targets->NodeOf(reg, handle, lasting, shape) : reg.DataNodeOfHandle(handle);
    }
    const bool addressed =
        found && (target || SUCCEEDED(variables->GetVarHandleRegAddr(handle, address, MAX_REGISTRY_DEPTH)));
    // The line is traced once its name is resolved, so that its value is
    // masked by what the name reached.
    if (tracing) log("\n<Parm name=\"" + name + "\">" + shown() + "</Parm>");
    if (error.empty() && !found) {
        error = Printf("Can not find variable [%s]", name);
        if (!strict) {
            if (tracing) log("   " + error);
            return S_OK;
        }
    }
    TqlVariant value;
    int64_t type = 0;
    if (error.empty() && !addressed) error = Printf("Failed get Registry address from handle: [%s]", name);
    // A data node's type is read in place (the lock is held here).
    if (error.empty() && !(target ? target->PlainInt(ATTR_AtomicDataType, type)
                                  : SUCCEEDED(variables->GetVarHandleAttribute(handle, ATTR_AtomicDataType, value)) &&
                                        VariantToInt64(value, type)))
        error = Printf("Failed to get ATTR_AtomicDataType for variable: [%s]", name);
    auto store = [&](TqlVariant v, const char* failure) {
        const TqlVariant offered = v;
        const HRESULT hr = !target   ? reg.SetAttribute(address, ATTR_cvxValue, v)
                           : targets ? target->SetLoadedValue(v)
                                     : target->SetAttribute(ATTR_cvxValue, v);
        if (FAILED(hr) && strict && (type == DTA_INT16 || type == DTA_INT32 || type == DTA_UINT16 || type == DTA_UINT32 ||
                           type == DTA_SELECTION)) {
            // A number outside the parameter's limits: the parameter keeps
            // its value, and the open names the one the file gave.
            RegNode* node = target ? target : reg.GetRegNode(address);
            double number = 0;
            try {
                number = static_cast<double>(offered);
            } catch (...) {
                node = nullptr;
            }
            const long long raw = std::llround(number);
            TqlVariant limit;
            int64_t lo = 0, hi = 0;
            const bool below = node && node->GetAttribute(ATTR_Min, limit) && VariantToInt64(limit, lo) && raw < lo;
            const bool above = node && node->GetAttribute(ATTR_Max, limit) && VariantToInt64(limit, hi) && raw > hi;
            if (below || above) {
                node->NoteRefusedValue(std::to_string(raw));
                if (tracing) log("   " + Printf("Outside its limits: [%s=%s]", name, shown()));
                return;
            }
        }
        if (FAILED(hr)) error = Printf(failure, name, shown());
    };
    if (error.empty()) {
        switch (type) {
        case DTA_INT16:
        case DTA_INT32:
        case DTA_UINT16:
        case DTA_UINT32: {
            double number = 0;
            const VariableText::NumberRead read =
                VariableText::ReadFixedPoint(variables, handle, text, number, targets ? target : nullptr);
            if (read == VariableText::NumberRead::NotANumber)
                error = Printf("Numeric value not valid for line: [%s=%s]", name, shown());
            else if (read == VariableText::NumberRead::NoDecimals)
                error = Printf("failed to get ATTR_LSBDigits for variable in line: [%s]", name);
            else
                store(TqlVariant(number), "Failed to set data for line: [%s=%s]");
            break;
        }
        case DTA_INPUT_EVENT:
        case DTA_OUTPUT_EVENT:
        case DTA_BOOL:
            if (VariableText::IsDigits(text)) {
                const long n = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
                if (text.size() > 9 || (n != 0 && n != 1)) error = Printf("Numeric Boolean not zero or one for line: [%s=%s]", name, shown());
                else store(TqlVariant(static_cast<int>(n)), "Numeric Boolean not valid for line: [%s=%s]");
            } else {
                const HRESULT b = variables->GetBoolean(text.c_str(), static_cast<int>(text.size()));
                if (b == E_FAIL) error = Printf("Variable requires a Boolean for line: [%s]", name);
                else store(TqlVariant(b == S_OK ? 1 : 0), "Failed to set data for line: [%s=%s]");
            }
            break;
        case DTA_STRING:
        case DTA_TEXT: {
            int64_t max = 0;
            if (FAILED(variables->GetVarHandleAttribute(handle, ATTR_Max, value)) || !VariantToInt64(value, max)) {
                error = Printf("failed to get ATTR_Max for string variable in line: [%s]", name);
            } else {
                std::string cut = text;
                if (max >= 0 && cut.size() > static_cast<size_t>(max)) cut.resize(static_cast<size_t>(max));
                store(TqlVariant(cut), "Failed to set data for line: [%s=%s]");
                // What the parameter cannot hold is lost: the line tells it.
                if (error.empty() && cut.size() < text.size())
                    error = Printf(("Text cut to its first " + std::to_string(max) +
                                    " characters, the parameter holds no more: [%s=%s]")
                                       .c_str(),
                                   name, GuardedValues::IsGuardedName(name.c_str()) ? std::string(GuardedValues::kMask)
                                                                                    : text.substr(0, 200) + (text.size() > 200 ? "..." : ""));
            }
            break;
        }
        case DTA_SELECTION:
            if (VariableText::IsDigits(text) && !text.empty()) {
                store(TqlVariant(static_cast<int>(std::strtol(text.c_str(), nullptr, 10))),
                      "Numeric Selection not valid for line: [%s=%s]");
            } else {
                int selection = 0, number = 0;
                if (FAILED(variables->GetSelection(text.c_str(), static_cast<int>(text.size()), selection))) {
                    error = Printf("Selection not valid for any line: [%s=%s]", name, shown());
                } else if (SUCCEEDED(variables->GetSelectionValue(handle, selection, number))) {
                    store(TqlVariant(number), "Failed to set data for line: [%s=%s]");
                } else if (reg._TryToFixEnum(name, selection, number)) {
                    if (tracing) log(Printf("   Converted: [%s=%s]", name, shown()));
                    store(TqlVariant(number), "Failed to set data for line: [%s=%s]");
                } else if (strict) {
                    error = Printf("Selection does not match the variable for line: [%s=%s]", name, shown());
                } else if (tracing) {
                    log("   " + Printf("Selection does not match the variable for line: [%s=%s]", name, shown()));
                }
            }
            break;
        default: error = Printf("Variable ATTR_AtomicDataType is not supported for loading, line: [%s]", name); break;
        }
    }
    if (!error.empty()) {
        if (tracing) log("   " + error);
        errors += error + "\n";
        tqlTraceDlg::PostMsg("[CoRegistry::_ProcessParm]%s", error.c_str());
    }
    return S_OK;
}

}  // namespace

BOOL CoRegistry::_TryToFixEnum(const std::string& name, int selection, int& value) {
    Guard guard = Lock();
    if (name.find("LineMap") == std::string::npos) return FALSE;
    static const RegistryIdType kInputLists[] = {0x51cc, 0x51cd, 0x51d9, 0x51db};
    static const RegistryIdType kOutputLists[] = {0x51ce, 0x51cf, 0x51da, 0x51dc};
    BOOL found = FALSE;
    auto look = [&](const RegistryIdType (&lists)[4]) {
        for (RegistryIdType list : lists) {
            const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_cvxUnits, list, static_cast<RegistryIdType>(selection), 0, 0};
            TqlVariant v;
            int64_t n = 0;
            DescNode* node = GetDescNode(at);
            if (node && node->GetAttribute(ATTR_DefaultNum, v) && VariantToInt64(v, n)) {
                value = static_cast<int>(n);
                found = TRUE;
                return;
            }
        }
    };
    if (name.find("InputFunction") != std::string::npos) look(kInputLists);
    if (name.find("OutputFunction") != std::string::npos) look(kOutputLists);
    return found;
}
