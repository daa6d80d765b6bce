// ZentarBaseDoc: recognising project files before a document exists.
#include "platform/archive.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "xmlwrap/CComException.h"
#include "xmlwrap/XmlClassFactories.h"
#include "zentar/ZentarBaseDoc.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Decides whether a file on disk is a project of a given module and drive type, without building a
// document. TestFile picks the route by extension: XML files are loaded through the DOM and their
// RegType attribute is matched to a number, while other files have only their binary header
// decoded. Both routes compare that number with the wanted type, and a file that can't be read or
// parsed is simply no match. The same numbering, 1 to 22, selects the display names.
struct RegTypeName {
    const char* name;
    WORD value;
};

// Some names begin with another entry's whole name, so the lookup takes the longest match and the
// order here is free. The values must stay in step with the positions in kTexts.
const RegTypeName kRegTypeNames[] = {
    {"REG_KOR3", 1},     {"REG_KOR3DN", 2},    {"REG_KOR4", 3},          {"REG_KOR4DN", 4},
    {"REG_KOR3PB", 5},   {"REG_KOR4PB", 6},    {"REG_XOL4", 7},          {"REG_KOR3EIP", 8},
    {"REG_KOR4EIP", 9},  {"REG_KORWYB", 10},   {"REG_KORWYI", 11},       {"REG_KORWYIDN", 12},
    {"REG_VYXB", 13},    {"REG_VYXI", 14},     {"REG_VYXIDN", 15},       {"REG_VYXPI", 16},
    {"REG_VYXPDN", 17},  {"REG_OVM", 18},      {"REG_KOR2OVD", 19},      {"REG_VYXPPB", 20},
    {"REG_XOL4_PELLOR_B", 21}, {"REG_XOL4_PELLOR_VRZ", 22},
};

// The header is two strings and five numbers; a string is at most a
// 0xFFFE-byte short form here, so this is more than any real header needs.
constexpr size_t kHeaderReadLimit = 2 * (3 + 0xFFFE) + 16;

// The length test must come first, since the subtraction below would wrap for a shorter string.
// The casts keep bytes above 127 valid for tolower.
bool EndsWithNoCase(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != std::tolower(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}

bool IsXmlRegType(WORD t) { return (t >= 10 && t <= 15) || t == 18 || t == 19; }

}  // namespace

bool ZentarBaseDoc::_HasExtension(const std::string& path, const char* extension) {
    return extension && EndsWithNoCase(path, extension);
}

BOOL ZentarBaseDoc::_IsXmlPath(const char* path) {
    if (!path) return FALSE;
    const std::string p(path);
    return EndsWithNoCase(p, ".ex") || EndsWithNoCase(p, ".vyx") ? TRUE : FALSE;
}

BOOL ZentarBaseDoc::TestFile(const char* path, WORD moduleId, WORD regType) {
    if (!path) return FALSE;
    // The module id plays no part for XML files. Testing the type first avoids loading a file that
    // could not match.
    if (_IsXmlPath(path)) return IsXmlRegType(regType) && _GetXMLFileRegType(path) == regType ? TRUE : FALSE;

    std::ifstream in(path, std::ios::binary);
    if (!in) return FALSE;
    std::vector<BYTE> bytes(kHeaderReadLimit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Cutting the buffer to the bytes really read lets the archive notice a short file instead of
    // decoding zero padding as header fields.
    bytes.resize(static_cast<size_t>(in.gcount()));
    try {
        CArchive ar(std::move(bytes), path);
        std::string program, version;
        WORD revision = 0, driveRev = 0, moduleRev = 0, type = 0;
        DWORD code = 0;
        ar >> program >> revision;
        if (revision != 1006 && revision != 1007) return FALSE;
        ar >> version >> code;
        // Only the low byte of the code names the module: 0x0102 matches module 2.
        if ((code & 0xFF) != moduleId) return FALSE;
        // The two revisions are read just to reach the type behind them; they are not compared.
        ar >> driveRev >> moduleRev >> type;
        return type == regType ? TRUE : FALSE;
    } catch (const CArchiveException&) {
        // Shorter than a header, or a length that runs past the file.
        return FALSE;
    }
}

// Returns 0 for every failure, a value no table entry uses, so TestFile can't mistake it for a
// match.
WORD ZentarBaseDoc::_GetXMLFileRegType(const char* path) {
    try {
        CXMLDOMDocument2 doc = CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, CLSCTX_ALL);
        doc.SetProperty("SelectionLanguage", "XPath");
        // Loading must be synchronous, because the document is queried as soon as Load returns.
        doc.SetAsync(0);
        doc.SetPreserveWhiteSpace(-1);
        doc.SetResolveExternals(0);
        if (!doc.Load(path)) {
            tqlTraceDlg::PostMsg("[CoRegistry::_DecodeFile] Error in loading file [%s]", path);
            return 0;
        }
        // A project's inline type declarations never declare entities;
        // expanding them is how a small file is made to eat all memory.
        CXMLDOMDocumentType dt = doc.GetDoctype();
        // A file without a DOCTYPE gives a null node here, which must be tested before its
        // entities are asked for.
        if (!!dt && dt.GetEntities().GetLength() > 0) return 0;
        CXMLDOMNode root = doc.SelectSingleNode("//CaldrisPro");
        if (!root) return 0;
        CXMLDOMNamedNodeMap attributes = root.GetAttributes();
        if (!attributes.TestNamedItem("RegType")) return 0;
        const std::string text = attributes.GetNamedItem("RegType").GetText();
        WORD best = 0;
        size_t bestLen = 0;
        for (const RegTypeName& n : kRegTypeNames) {
            const size_t len = std::strlen(n.name);
            // "REG_KORWYIDN" matches both REG_KORWYI (10 characters) and REG_KORWYIDN (12); the
            // longer one wins and gives 12. Text after the name is tolerated, but case must agree.
            if (len > bestLen && text.compare(0, len, n.name) == 0) {
                best = n.value;
                bestLen = len;
            }
        }
        return best;
    } catch (const CComException&) {
        return 0;
    }
}

std::string ZentarBaseDoc::GetStringRegTypeEnum(int regType) {
    static const char* const kTexts[] = {nullptr,   "Kor3",    "Kor3/DN", "Kor4",    "Kor4/DN",  "Kor3/PB",
                                         "Kor4/PB", "Vireo",   "Kor3/EIP", "Kor4/EIP", "Wyb",     "Wyi",
                                         "Wyi/DN",  "Vyx-B",   "Vyx-I",   "Vyx-IDN", "Vyx-P",    "Vyx-PDN",
                                         "Ovm",     "Kor-2",   "Vyx-PPB", "Vireo",   "Vireo"};
    // The range check also keeps index 0, a null pointer, from being turned into a string.
    if (regType >= 1 && regType <= 22) return kTexts[regType];
    return "Drive Type unknown";
}
