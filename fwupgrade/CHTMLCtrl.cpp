#include "fwupgrade/CHTMLCtrl.h"

#include "fwimage/BuiltinPages.h"
#include "platform/gui/qtext.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

QVariant ChapterDocument::Resource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource) return QString();
    const QString url = name.toString();
    const QString prefix = QStringLiteral("res://fwimage.dll/");
    if (url.startsWith(prefix, Qt::CaseInsensitive)) {
        QString picture = url.mid(prefix.size());
        while (picture.startsWith('/')) picture.remove(0, 1);
        if (const std::vector<BYTE>* bytes = FwimageGetPicture(picture.toStdString())) {
            QImage image;
            if (image.loadFromData(bytes->data(), static_cast<int>(bytes->size()))) return image;
        }
    }
    return Placeholder();
}

const QImage& ChapterDocument::Placeholder() {
    static const QImage picture = [] {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(QColor(0xE0, 0xE0, 0xE0));
        for (int i = 0; i < 16; ++i) {
            const QRgb edge = qRgb(0x90, 0x90, 0x90);
            image.setPixel(i, 0, edge);
            image.setPixel(i, 15, edge);
            image.setPixel(0, i, edge);
            image.setPixel(15, i, edge);
        }
        return image;
    }();
    return picture;
}

// Never the document's own loading, which reads files and data URLs: what
// is not answered here would be looked for on the disk.
QVariant ChapterDocument::loadResource(int type, const QUrl& name) { return Resource(type, name); }

CHTMLCtrl::CHTMLCtrl(QWidget* parent) : QTextBrowser(parent) {
    setDocument(new ChapterDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OnLink(url); });
}

void CHTMLCtrl::ConvertEntities(std::string& html) {
    static const struct {
        unsigned char c;
        const char* entity;
    } table[] = {{0xE0, "&agrave;"}, {0xE1, "&aacute;"}, {0xE8, "&egrave;"}, {0xE9, "&eacute;"}, {0xEC, "&igrave;"},
                 {0xED, "&iacute;"}, {0xF2, "&ograve;"}, {0xF3, "&oacute;"}, {0xF9, "&ugrave;"}, {0xFA, "&uacute;"}};
    // One pass: a page full of such letters takes no longer than its size.
    std::string out;
    out.reserve(html.size());
    for (char c : html) {
        const char* entity = nullptr;
        for (const auto& e : table)
            if (static_cast<unsigned char>(c) == e.c) entity = e.entity;
        if (entity) out += entity;
        else out += c;
    }
    html.swap(out);
}

std::string CHTMLCtrl::RemoveScripts(const std::string& html) {
    QString text = plat::ToQString(html);
    static const QRegularExpression script(QStringLiteral("<script\\b[^>]*>.*?(</script\\s*>|$)"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lone(QStringLiteral("<script\\b[^>]*/?>"), QRegularExpression::CaseInsensitiveOption);
    text.remove(script);
    text.remove(lone);
    return plat::FromQString(text);
}

namespace {

// The page's text is Windows-1252: the rich text reads blanks as Unicode
// does, the no-break space (0xA0) among them.
bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= 9 && u <= 13) || u == 0xA0;
}

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// The rich text's elements that never hold content: what follows them is
// their parent's. Every other element, one the rich text does not know
// included, holds what follows it until it is closed.
bool IsVoid(const std::string& name) { return OneOf(name, {"br", "img", "hr", "meta"}); }

// The elements the rich text lays out as blocks (tables and their rows are
// of their own kind).
bool IsBlock(const std::string& name) {
    return OneOf(name, {"blockquote", "body", "qt", "caption", "center", "dd", "div", "dl", "dt", "h1", "h2", "h3", "h4",
                        "h5", "h6", "hr", "li", "ol", "p", "pre", "td", "th", "ul"});
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A word of a tag as the rich text's parser reads it: in double or single
// quotes (a single-quoted one may hold \'), else up to a blank, '>', "/>",
// '<' or '='. False when a quote is not closed before the text ends.
bool TagWord(const std::string& html, size_t& p, std::string& word) {
    const size_t n = html.size();
    word.clear();
    if (p < n && (html[p] == '"' || html[p] == '\'')) {
        const char quote = html[p++];
        while (p < n) {
            const char c = html[p++];
            if (quote == '\'' && c == '\\' && p < n && html[p] == '\'') word += html[p++];
            else if (c == quote) return true;
            else word += c;
        }
        return false;
    }
    while (p < n) {
        const char c = html[p];
        if (c == '>' || (c == '/' && p + 1 < n && html[p + 1] == '>') || c == '<' || c == '=' || IsBlank(c)) break;
        word += c;
        ++p;
    }
    return true;
}

// What a character reference in a tag's name stands for, as the rich text
// reads it. text is what follows the '&': up to its ';' (at most 8
// characters), or to the end of the page. code: the character a numeric
// reference names. False when it names no number.
bool NumericReference(const std::string& text, unsigned long& code) {
    if (text.size() < 2 || text[0] != '#') return false;
    size_t at = 1;
    int base = 10;
    if (text[at] == 'x' || text[at] == 'X') {
        base = 16;
        ++at;
    }
    if (at < text.size() && text[at] == '+') ++at;
    if (base == 16 && at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) at += 2;
    if (at >= text.size()) return false;
    code = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        code = std::min(code * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit), 0xFFFFFFFFul);
    }
    return true;
}

bool IsUnicodeBlank(unsigned long code) {
    return code == ' ' || (code >= 9 && code <= 13) || code == 0xA0 || code == 0x1680 ||
           (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 || code == 0x202F ||
           code == 0x205F || code == 0x3000;
}

// An element's name as the rich text takes it: a tag word whose numeric
// character references stand for what they name (not in single quotes), in
// lower case. An end tag's name loses its blanks at both ends. Characters
// past ASCII are written "\x7F<code>;" so that two names are equal when
// their characters are.
bool TagName(const std::string& html, size_t& p, bool endTag, std::string& name) {
    const bool single = p < html.size() && html[p] == '\'';
    std::string word;
    if (!TagWord(html, p, word)) return false;
    struct Char {
        std::string text;
        bool blank = false;
    };
    std::vector<Char> chars;
    const auto add = [&chars](unsigned long code) {
        Char c;
        c.blank = IsUnicodeBlank(code);
        if (code < 0x80) c.text = std::string(1, static_cast<char>(std::tolower(static_cast<int>(code))));
        else c.text = "\x7F" + std::to_string(code) + ";";
        chars.push_back(std::move(c));
    };
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '&' && !single) {
            const size_t semicolon = word.find(';', i + 1);
            const size_t stop = semicolon == std::string::npos ? word.size() : semicolon;
            // Past 8 characters, or ended by no ';' before the page ends, it
            // is no reference.
            const bool reference = stop - i - 1 <= 8 && (semicolon != std::string::npos || p >= html.size());
            const std::string text = reference ? word.substr(i + 1, stop - i - 1) : std::string();
            // Of the named references, only those of blanks matter to a name.
            unsigned long code = text == "nbsp"     ? 0xA0
                                 : text == "ensp"   ? 0x2002
                                 : text == "emsp"   ? 0x2003
                                 : text == "thinsp" ? 0x2009
                                                    : 0;
            if (code != 0 || (reference && NumericReference(text, code))) {
                add(code);
                i = stop;
                continue;
            }
        }
        add(static_cast<unsigned char>(word[i]));
    }
    size_t first = 0, last = chars.size();
    if (endTag) {
        while (first < last && chars[first].blank) ++first;
        while (last > first && chars[last - 1].blank) --last;
    }
    name.clear();
    for (size_t i = first; i < last; ++i) name += chars[i].text;
    return true;
}

// Where the tag whose attributes begin at p ends (its '>'), read as the rich
// text's parser reads it: attributes only after a blank, an attribute name or
// value in quotes may hold a '>'; a '/' after the attributes closes the
// element. npos when the text ends first. The attributes are kept when asked.
size_t TagEnd(const std::string& html, size_t p, Attributes* attributes, bool& selfClosed) {
    const size_t n = html.size();
    const auto skipBlanks = [&] {
        while (p < n && IsBlank(html[p])) ++p;
    };
    selfClosed = false;
    std::string key, value;
    // Attributes follow the name only after a blank.
    const bool hasAttributes = p < n && IsBlank(html[p]);
    while (hasAttributes && p < n) {
        skipBlanks();
        if (p >= n || html[p] == '>' || html[p] == '/') break;
        if (!TagWord(html, p, key)) return std::string::npos;
        if (key.empty()) break;
        value = "1";
        skipBlanks();
        if (p < n && html[p] == '=') {
            ++p;
            skipBlanks();
            if (!TagWord(html, p, value)) return std::string::npos;
        }
        if (attributes && !value.empty()) {
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            attributes->emplace_back(key, value);
        }
    }
    const size_t end = html.find('>', p);
    if (end != std::string::npos && html.find('/', p) < end) selfClosed = true;
    return end;
}

// A span attribute's value (colspan, rowspan) as the layout takes it: 1 when
// it is absent or not a number (the last one counts); a value with an entity
// counts as the largest span.
long long SpanValue(const Attributes& attributes, const char* name) {
    constexpr long long kLargest = 1LL << 40;
    long long result = 1;
    for (const auto& [key, value] : attributes) {
        if (key != name) continue;
        if (value.find('&') != std::string::npos) {
            result = kLargest;
            continue;
        }
        long long number = 0;
        bool digits = false, other = false;
        for (char c : value) {
            if (c >= '0' && c <= '9') {
                digits = true;
                number = std::min(kLargest, number * 10 + (c - '0'));
            } else if (c != '+' && !IsBlank(c)) {
                other = true;
            }
        }
        result = digits && !other ? std::max(1LL, number) : 1;
    }
    return result;
}

// The grid a table builds, as its cells are met: rows, the columns of the
// widest row, and which columns cells from rows above still take.
struct TableGrid {
    size_t openDepth = 0;     // where its element stands in the open elements
    long long rows = 0;       // rows begun
    long long columns = 0;    // of the widest row ended
    long long inRow = 0;      // columns taken in the current row
    bool rowOpen = false;
    struct Span {
        long long row = 0, rowSpan = 1, col = 0, colSpan = 1;
    };
    std::vector<Span> taken;  // by column: the cell that took it last
    long long counted = 0;    // what this grid added to the page's count
    long long weight = 1;     // each cell counts this often: twice the table's it is in

    void EndRow() {
        if (rowOpen) columns = std::max(columns, inRow);
        rowOpen = false;
    }
    void BeginRow() {
        EndRow();
        ++rows;
        inRow = 0;
        rowOpen = true;
    }
    // A cell of the current row; false once the grid is past limit.
    bool Cell(long long colSpan, long long rowSpan, long long limit) {
        if (!rowOpen) BeginRow();
        const long long row = rows - 1;
        while (inRow < static_cast<long long>(taken.size())) {
            const Span& above = taken[static_cast<size_t>(inRow)];
            if (above.row + above.rowSpan <= row || above.row == row) break;
            inRow = above.col + above.colSpan;
        }
        if (inRow + colSpan > limit) return false;
        const Span span{row, rowSpan, inRow, colSpan};
        if (taken.size() < static_cast<size_t>(inRow + colSpan)) taken.resize(static_cast<size_t>(inRow + colSpan));
        for (long long c = inRow; c < inRow + colSpan; ++c) taken[static_cast<size_t>(c)] = span;
        inRow += colSpan;
        return true;
    }
    long long Cells() const { return rows * std::max(columns, inRow); }
};

}  // namespace

CHTMLCtrl::PageShape CHTMLCtrl::Shape(const std::string& html) {
    // The open elements as the rich text's parser holds them: each element
    // nests in the last one still open, after the rules below moved it out
    // of those it may not be in; an end tag closes the nearest open element
    // of exactly its name, with all opened in it, and is passed over when
    // there is none.
    std::vector<std::string> open;
    std::vector<TableGrid> tables;
    PageShape shape;
    const auto pastTables = [&shape] { shape.tableCells = kMaxTableCells + 1LL; };
    // The grids of the tables whose elements were closed are complete.
    const auto closeTo = [&](size_t size) {
        if (open.size() > size) open.resize(size);
        while (!tables.empty() && tables.back().openDepth >= open.size()) tables.pop_back();
    };
    const auto nearest = [&](std::initializer_list<const char*> names) -> size_t {
        for (size_t k = open.size(); k-- > 0;)
            if (OneOf(open[k], names)) return k;
        return std::string::npos;
    };
    // Out of the open elements up to one of names (to the page itself when
    // there is none).
    const auto outTo = [&](std::initializer_list<const char*> names) {
        const size_t k = nearest(names);
        closeTo(k == std::string::npos ? 0 : k + 1);
    };
    const auto push = [&](const std::string& name) {
        open.push_back(name);
        shape.depth = std::max(shape.depth, static_cast<int>(open.size()));
        if (name == "table") {
            const long long outer = tables.empty() ? 0 : tables.back().weight;
            tables.emplace_back();
            tables.back().openDepth = open.size() - 1;
            tables.back().weight = outer == 0 ? 1 : 2 * outer;
            shape.tableDepth = std::max(shape.tableDepth, static_cast<int>(tables.size()));
        }
    };
    const auto recount = [&](TableGrid& t) {
        const long long cells = t.Cells() * t.weight;
        shape.tableCells += cells - t.counted;
        t.counted = cells;
    };
    // The page's bytes, each counted once for the innermost table it is in
    // and twice more for each table around that.
    size_t weighed = 0;
    const auto weigh = [&](size_t to) {
        const long long weight = tables.empty() ? 1 : tables.back().weight;
        shape.weightedBytes += static_cast<long long>(to - weighed) * weight;
        weighed = to;
    };
    const size_t n = html.size();
    for (size_t at = html.find('<'); at != std::string::npos && at < n; at = html.find('<', at + 1)) {
        weigh(at);
        if (shape.weightedBytes > static_cast<long long>(kMaxPageBytes)) return shape;
        size_t p = at + 1;
        while (p < n && IsBlank(html[p])) ++p;
        if (p < n && html[p] == '!') {
            // A comment or declaration: nothing nests in it.
            const size_t end = html.compare(p, 3, "!--") == 0 ? html.find("-->", p + 3) : html.find('>', p);
            if (end == std::string::npos) break;
            at = end;
            continue;
        }
        const bool closing = p < n && html[p] == '/';
        if (closing) ++p;
        std::string name;
        if (!TagName(html, p, closing, name)) break;
        if (closing) {
            // An end tag ends at its first '>'.
            const size_t end = html.find('>', p);
            if (!name.empty() && !IsVoid(name)) {
                for (size_t k = open.size(); k-- > 0;)
                    if (open[k] == name) {
                        closeTo(k);
                        if (name == "tr" && !tables.empty()) tables.back().EndRow();
                        break;
                    }
            }
            if (end == std::string::npos) break;
            at = end;
            continue;
        }
        Attributes attributes;
        const bool cell = name == "td" || name == "th";
        bool selfClosed = false;
        const size_t end = TagEnd(html, p, cell ? &attributes : nullptr, selfClosed);
        if (name.empty()) {
            // A tag without a name holds nothing, to its '>'.
            if (end == std::string::npos) break;
            at = end;
            continue;
        }
        if (++shape.elements > kMaxElements) return shape;
        if (name == "img" && ++shape.images > kMaxImages) return shape;
        if (name == "li") ++shape.listItems;
        // Where the element goes: out of the elements it may not be in.
        if (cell) {
            // A cell outside any row is given a table and a row of its own.
            if (nearest({"tr"}) == std::string::npos) {
                push("table");
                push("tr");
                tables.back().BeginRow();
            }
            outTo({"tr"});
        } else if (name == "tr") {
            if (nearest({"table"}) == std::string::npos) push("table");
            outTo({"table", "thead", "tbody", "tfoot"});
            if (tables.empty()) push("table");
            tables.back().BeginRow();
        } else if (OneOf(name, {"thead", "tbody", "tfoot", "caption"})) {
            outTo({"table"});
        } else if (name == "dd") {
            outTo({"dt", "dl"});
        } else if (name == "dt") {
            outTo({"dl"});
        } else if (name == "body" || name == "qt") {
            while (!open.empty() && open.back() == "head") closeTo(open.size() - 1);
        } else if (name == "p") {
            // A paragraph ends the one it is in when only inline elements
            // stand between them.
            size_t k = open.size();
            while (k > 0 && !IsBlock(open[k - 1])) --k;
            if (k > 0 && open[k - 1] == "p") closeTo(k - 1);
        } else if (name == "li") {
            if (!open.empty() && open.back() == "li") closeTo(open.size() - 1);
        }
        if (cell) {
            if (tables.empty()) {
                push("table");
                tables.back().BeginRow();
            }
            TableGrid& t = tables.back();
            if (!t.Cell(SpanValue(attributes, "colspan"), SpanValue(attributes, "rowspan"), kMaxTableCells)) {
                pastTables();
                return shape;
            }
            recount(t);
        }
        // Self-closed elements are laid out too, where they went: a
        // self-closed cell is a cell of its table.
        if (!IsVoid(name) && !selfClosed) push(name);
        if (shape.depth > kMaxNesting || shape.listItems > kMaxListItems || shape.tableCells > kMaxTableCells ||
            shape.tableDepth > kMaxTableNesting)
            return shape;
        if (end == std::string::npos) break;
        at = end;
    }
    weigh(n);
    return shape;
}

std::string CHTMLCtrl::PastBounds(const std::string& html) {
    if (html.size() > kMaxPageBytes) return "it is larger than " + std::to_string(kMaxPageBytes / 1024) + " KB";
    const PageShape shape = Shape(html);
    if (shape.weightedBytes > static_cast<long long>(kMaxPageBytes))
        return "it is larger than " + std::to_string(kMaxPageBytes / 1024) +
               " KB, what is in a table in a table counted twice";
    if (shape.depth > kMaxNesting) return "its elements nest deeper than " + std::to_string(kMaxNesting) + " levels";
    if (shape.listItems > kMaxListItems) return "it has more than " + std::to_string(kMaxListItems) + " list items";
    if (shape.tableCells > kMaxTableCells)
        return "its tables have more than " + std::to_string(kMaxTableCells) + " cells, spans counted";
    if (shape.tableDepth > kMaxTableNesting)
        return "its tables nest deeper than " + std::to_string(kMaxTableNesting) + " levels";
    if (shape.images > kMaxImages) return "it has more than " + std::to_string(kMaxImages) + " pictures";
    if (shape.elements > kMaxElements) return "it has more than " + std::to_string(kMaxElements) + " elements";
    return {};
}

std::string CHTMLCtrl::ShownHtml(const std::string& html, const std::string& name) {
    // The bounds hold for what is laid out: the page without its scripts
    // (the text on both sides of a script joins where it is taken out).
    std::string why = html.size() > kMaxPageBytes ? PastBounds(html) : std::string();
    std::string shown;
    if (why.empty()) {
        shown = RemoveScripts(html);
        why = PastBounds(shown);
    }
    if (why.empty()) return shown;
    if (name.empty()) return "<p>This page is not shown: " + why + ".</p>";
    return "<p>The chapter \"" + plat::FromQString(plat::ToQString(name).toHtmlEscaped()) + "\" is not shown: " + why +
           ".</p>";
}

BOOL CHTMLCtrl::SetHTML(const std::string& html, BOOL convert, const std::string& name) {
    m_strHtml = html;
    if (convert) ConvertEntities(m_strHtml);
    setHtml(plat::ToQString(ShownHtml(m_strHtml, name)));
    return TRUE;
}

QVariant CHTMLCtrl::loadResource(int type, const QUrl& name) { return ChapterDocument::Resource(type, name); }

void CHTMLCtrl::OnLink(const QUrl& url) {
    const std::string address = plat::FromQString(url.toString());
    if (address.size() >= 4 && (address[0] == 'a' || address[0] == 'A') && (address[1] == 'p' || address[1] == 'P') &&
        (address[2] == 'p' || address[2] == 'P') && address[3] == ':') {
        OnAppCmd(address.substr(4));
        return;
    }
    // Anchors within the page are followed; nothing is loaded from elsewhere.
    if (url.scheme().isEmpty() && url.hasFragment()) scrollToAnchor(url.fragment());
}
