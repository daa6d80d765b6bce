#include "xmlwrap/XmlBounds.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace xmlbounds {

namespace {

constexpr size_t kNone = std::string_view::npos;

bool StartsWith(std::string_view s, size_t at, std::string_view what) {
    return s.size() - at >= what.size() && s.compare(at, what.size(), what) == 0;
}

// The text of a UTF-16 file one byte a character: a character outside ASCII
// becomes 'x', which is no markup, so the markup and the count of characters
// stay as the parser reads them.
std::string Narrowed(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const unsigned lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        const unsigned unit = hi << 8 | lo;
        out += unit < 0x80 ? static_cast<char>(unit) : 'x';
    }
    return out;
}

// Encodings in which the markup's characters are the ASCII bytes, as the
// check reads them.
bool AsciiBased(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* const kFamilies[] = {"utf-8",     "utf8",    "us-ascii", "ascii",    "iso-8859-", "iso8859",
                                            "iso_8859", "latin",   "iso-latin", "windows-12", "cp12",    "cp-12",
                                            "utf-16",   "utf16"};
    // (A file of ASCII bytes that names UTF-16 is refused by the parser
    // itself: it reads no byte of it as UTF-16.)
    for (const char* f : kFamilies)
        if (name.rfind(f, 0) == 0) return true;
    return false;
}

// The encoding an XML declaration at the start names, or empty.
std::string DeclaredEncoding(std::string_view s) {
    if (!StartsWith(s, 0, "<?xml")) return {};
    const size_t end = s.find("?>");
    const std::string_view decl = s.substr(0, end);
    size_t at = decl.find("encoding");
    if (at == kNone) return {};
    at = decl.find_first_of("\"'", at);
    if (at == kNone) return {};
    const size_t close = decl.find(decl[at], at + 1);
    if (close == kNone) return {};
    return std::string(decl.substr(at + 1, close - at - 1));
}

class Scan {
public:
    Scan(std::string_view s, const Bounds& b) : m_s(s), m_b(b) {}

    Result Run() {
        size_t i = 0;
        size_t text = 0;  // the text of the element open now, so far
        while (i < m_s.size()) {
            const size_t lt = m_s.find('<', i);
            const size_t end = lt == kNone ? m_s.size() : lt;
            text += end - i;
            if (text > m_b.valueBytes) return Breached(Breach::ValueSize, end);
            if (lt == kNone) break;
            i = lt;
            if (StartsWith(m_s, i, "<!--")) {
                if ((i = Past(i + 4, "-->")) == kNone) break;
            } else if (StartsWith(m_s, i, "<![CDATA[")) {
                const size_t close = m_s.find("]]>", i + 9);
                text += (close == kNone ? m_s.size() : close) - (i + 9);
                if (text > m_b.valueBytes) return Breached(Breach::ValueSize, i);
                if (close == kNone) break;
                i = close + 3;
            } else if (StartsWith(m_s, i, "<?")) {
                if ((i = Past(i + 2, "?>")) == kNone) break;
            } else if (StartsWith(m_s, i, "<!")) {
                i = Declarations(i + 2);
            } else if (StartsWith(m_s, i, "</")) {
                if (m_depth > 0) --m_depth;
                text = 0;
                i = TagEnd(i + 2);
            } else {
                text = 0;
                i = StartTag(i + 1);
            }
            if (m_result.breach != Breach::None) return m_result;
        }
        return m_result;
    }

private:
    // The position after the next `what` from `from`, or kNone.
    size_t Past(size_t from, std::string_view what) const {
        const size_t at = m_s.find(what, from);
        return at == kNone ? kNone : at + what.size();
    }

    Result Breached(Breach breach, size_t at) {
        m_result.breach = breach;
        at = std::min(at, m_s.size());
        m_result.line = 1 + static_cast<size_t>(std::count(m_s.begin(), m_s.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        return m_result;
    }

    // Records the breach; the position where the check ends.
    size_t Stop(Breach breach, size_t at) {
        Breached(breach, at);
        return m_s.size();
    }

    // Where the parser goes on after markup that it cannot read: a '<' always
    // begins markup for it again (in a tag or a quoted value it is an error
    // that ends the tag), so the check goes on from there too.

    // An end tag from after its "</": the position after its '>', or of a
    // '<' before it.
    size_t TagEnd(size_t i) const {
        const size_t at = m_s.find_first_of("<>", i);
        return at == kNone ? m_s.size() : m_s[at] == '>' ? at + 1 : at;
    }

    // A start tag from after its '<': every '=' outside a quoted value is an
    // attribute (the parser stops at the first that is not one). The
    // position after its '>', or of a '<' that ends it.
    size_t StartTag(size_t i) {
        size_t attributes = 0;
        char quote = 0;
        size_t valueAt = 0;
        for (; i < m_s.size(); ++i) {
            const char c = m_s[i];
            if (c == '<') return i;
            if (quote) {
                if (c == quote) quote = 0;
                else if (i - valueAt >= m_b.valueBytes) return Stop(Breach::ValueSize, i);
            } else if (c == '"' || c == '\'') {
                quote = c;
                valueAt = i + 1;
            } else if (c == '=') {
                if (++attributes > m_b.attributes) return Stop(Breach::Attributes, i);
            } else if (c == '>') {
                if (m_s[i - 1] != '/' && ++m_depth > m_b.depth) return Stop(Breach::Depth, i);
                return i + 1;
            }
        }
        return m_s.size();
    }

    // A document type declaration (or other "<!" markup) from after its
    // "<!". Its internal subset ends, as for the parser, at the first ']'
    // outside the declarations' quoted texts, comments and instructions. An
    // entity declaration is refused; the defaults of attribute declarations
    // count against the bound of attributes, since the parser adds them to
    // every element they name. The position after its '>', or where the
    // parser would look for the root element.
    size_t Declarations(size_t i) {
        bool subset = false;
        char quote = 0;
        bool inAttlist = false;
        for (; i < m_s.size(); ++i) {
            const char c = m_s[i];
            if (quote) {
                if (c == quote) quote = 0;
                else if (c == '<') {
                    quote = 0;  // read again, as markup
                    --i;
                }
            } else if (c == '"' || c == '\'') {
                quote = c;
                if (inAttlist && ++m_defaults > m_b.attributes) return Stop(Breach::Attributes, i);
            } else if (!subset && c == '[') {
                subset = true;
            } else if (!subset && c == '>') {
                return i + 1;
            } else if (subset && c == ']') {
                const size_t at = m_s.find_first_not_of(" \t\r\n", i + 1);
                return at == kNone ? m_s.size() : m_s[at] == '>' ? at + 1 : at;
            } else if (subset && c == '>') {
                inAttlist = false;
            } else if (subset && c == '<') {
                if (StartsWith(m_s, i, "<!--")) {
                    const size_t end = Past(i + 4, "-->");
                    if (end == kNone) return m_s.size();
                    i = end - 1;
                } else if (StartsWith(m_s, i, "<?")) {
                    const size_t end = Past(i + 2, "?>");
                    if (end == kNone) return m_s.size();
                    i = end - 1;
                } else if (StartsWith(m_s, i, "<!ENTITY")) {
                    return Stop(Breach::Entities, i);
                } else if (StartsWith(m_s, i, "<!ATTLIST")) {
                    inAttlist = true;
                }
            }
        }
        return m_s.size();
    }

    std::string_view m_s;
    const Bounds& m_b;
    size_t m_depth = 0;
    size_t m_defaults = 0;
    Result m_result;
};

}  // namespace

Result Check(std::string_view bytes, const Bounds& bounds) {
    Result r;
    if (bytes.size() > bounds.fileBytes) {
        r.breach = Breach::FileSize;
        r.line = 1;
        return r;
    }
    // The parser's own detection of the encoding, by the first bytes.
    const auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
    std::string narrowed;
    std::string_view text = bytes;
    if ((at(0) == 0xFE && at(1) == 0xFF) || (at(0) == 0 && at(1) == '<' && at(2) == 0 && at(3) == '?')) {
        narrowed = Narrowed(bytes.substr(at(0) == 0xFE ? 2 : 0), true);
        text = narrowed;
    } else if ((at(0) == 0xFF && at(1) == 0xFE && !(at(2) == 0 && at(3) == 0)) ||
               (at(0) == '<' && at(1) == 0 && at(2) == '?' && at(3) == 0)) {
        narrowed = Narrowed(bytes.substr(at(0) == 0xFF ? 2 : 0), false);
        text = narrowed;
    } else if ((at(0) == 0 && at(1) == 0) || (at(2) == 0 && at(3) == 0) || (at(0) == 0x4C && at(1) == 0x6F && at(2) == 0xA7 && at(3) == 0x94)) {
        // UCS-4 or EBCDIC: never the text of a file read with bounds.
        r.breach = Breach::Encoding;
        r.line = 1;
        r.encoding = (at(0) == 0x4C) ? "EBCDIC" : "UCS-4";
        return r;
    } else if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        text = bytes.substr(3);
    }
    const std::string declared = DeclaredEncoding(text);
    if (!declared.empty() && !AsciiBased(declared)) {
        r.breach = Breach::Encoding;
        r.line = 1;
        r.encoding = declared;
        return r;
    }
    return Scan(text, bounds).Run();
}

bool ReadChecked(const std::string& path, const Bounds& bounds, std::string& bytes, Result& result) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    struct stat st {};
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return false;
    }
    result = Result();
    if (static_cast<unsigned long long>(st.st_size) > bounds.fileBytes) {
        std::fclose(f);
        result.breach = Breach::FileSize;
        result.line = 1;
        return true;
    }
    bytes.assign(static_cast<size_t>(st.st_size), '\0');
    size_t n = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    // A file that grows while it is read is read to the bound and one byte
    // past it.
    char more[4096];
    while (n == bytes.size() && bytes.size() <= bounds.fileBytes) {
        const size_t got = std::fread(more, 1, sizeof more, f);
        if (got == 0) break;
        bytes.append(more, got);
        n = bytes.size();
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return false;
    bytes.resize(n);
    result = Check(bytes, bounds);
    return true;
}

std::string Describe(const Result& r, const Bounds& b) {
    char text[300];
    const unsigned long line = static_cast<unsigned long>(r.line);
    switch (r.breach) {
    case Breach::None: return {};
    case Breach::FileSize:
        std::snprintf(text, sizeof text, "it is larger than %lu bytes", static_cast<unsigned long>(b.fileBytes));
        break;
    case Breach::Attributes:
        std::snprintf(text, sizeof text, "an element has more than %lu attributes (line %lu)",
                      static_cast<unsigned long>(b.attributes), line);
        break;
    case Breach::Depth:
        std::snprintf(text, sizeof text, "its elements nest more than %lu deep (line %lu)",
                      static_cast<unsigned long>(b.depth), line);
        break;
    case Breach::ValueSize:
        std::snprintf(text, sizeof text, "a value is longer than %lu bytes (line %lu)",
                      static_cast<unsigned long>(b.valueBytes), line);
        break;
    case Breach::Entities:
        std::snprintf(text, sizeof text, "it declares entities (line %lu)", line);
        break;
    case Breach::Encoding:
        std::snprintf(text, sizeof text, "it is in the encoding %.100s", r.encoding.c_str());
        break;
    }
    return text;
}

}  // namespace xmlbounds
