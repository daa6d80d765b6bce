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

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Elements that never hold content.
bool IsVoid(const std::string& name) {
    return OneOf(name, {"br", "img", "hr", "meta", "link", "input", "col", "area", "base", "wbr", "param", "source",
                        "embed", "basefont", "frame", "isindex"});
}

// Elements whose end tag may be left out: the next one of the kind ends them.
bool EndsItself(const std::string& name) {
    return OneOf(name, {"p", "li", "dt", "dd", "tr", "td", "th", "option", "thead", "tbody", "tfoot", "colgroup"});
}

}  // namespace

namespace {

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
        if (c == '>' || (c == '/' && p + 1 < n && html[p + 1] == '>') || c == '<' || c == '=' ||
            std::isspace(static_cast<unsigned char>(c)))
            break;
        word += c;
        ++p;
    }
    return true;
}

// Where the tag whose attributes begin at p ends (its '>'), read as the rich
// text's parser reads it: an attribute name or value in quotes may hold a
// '>'. npos when the text ends first. The attributes are kept when asked.
size_t TagEnd(const std::string& html, size_t p, Attributes* attributes) {
    const size_t n = html.size();
    const auto skipBlanks = [&] {
        while (p < n && std::isspace(static_cast<unsigned char>(html[p]))) ++p;
    };
    std::string key, value;
    while (p < n) {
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
    return html.find('>', p);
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
            } else if (c != '+' && !std::isspace(static_cast<unsigned char>(c))) {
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
    std::vector<std::string> open;
    std::vector<TableGrid> tables;
    PageShape shape;
    const auto pastTables = [&shape] { shape.tableCells = kMaxTableCells + 1LL; };
    // The grids of the tables whose elements were closed are complete.
    const auto closeTables = [&]() {
        while (!tables.empty() && tables.back().openDepth >= open.size()) tables.pop_back();
    };
    const auto recount = [&](TableGrid& t) {
        shape.tableCells += t.Cells() - t.counted;
        t.counted = t.Cells();
    };
    const size_t n = html.size();
    for (size_t at = html.find('<'); at != std::string::npos && at < n; at = html.find('<', at + 1)) {
        size_t p = at + 1;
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
        while (p < n && IsNameChar(html[p])) name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[p++])));
        if (name.empty()) continue;
        Attributes attributes;
        const bool cell = !closing && (name == "td" || name == "th");
        // An end tag ends at its first '>', a start tag after its attributes.
        const size_t end = closing ? html.find('>', p) : TagEnd(html, p, cell ? &attributes : nullptr);
        const bool selfClosed = end != std::string::npos && end > p && html[end - 1] == '/';
        if (!closing && ++shape.elements > kMaxElements) return shape;
        if (!closing && name == "img" && ++shape.images > kMaxImages) return shape;
        if (closing) {
            for (size_t k = open.size(); k-- > 0;)
                if (open[k] == name) {
                    open.resize(k);
                    break;
                }
            if (name == "tr" && !tables.empty()) tables.back().EndRow();
            closeTables();
        } else {
            // Self-closed elements are laid out too: a self-closed cell is a
            // cell of its table.
            const bool opens = !IsVoid(name) && !selfClosed;
            if (opens && EndsItself(name)) {
                // The open one of its kind ends here, with what was opened in it.
                for (size_t k = open.size(); k-- > 0;) {
                    if (open[k] == name) {
                        open.resize(k);
                        break;
                    }
                    if (OneOf(open[k], {"table", "ul", "ol", "dl", "select"})) break;
                }
                closeTables();
            }
            if (opens) {
                open.push_back(name);
                shape.depth = std::max(shape.depth, static_cast<int>(open.size()));
            }
            if (name == "li") ++shape.listItems;
            if (name == "table" && opens) {
                tables.emplace_back();
                tables.back().openDepth = open.size() - 1;
            }
            if (name == "tr" && !tables.empty()) tables.back().BeginRow();
            if (cell) {
                // A cell outside a table is a table of its own.
                if (tables.empty()) {
                    tables.emplace_back();
                    tables.back().openDepth = opens ? open.size() - 1 : open.size();
                }
                TableGrid& t = tables.back();
                if (!t.Cell(SpanValue(attributes, "colspan"), SpanValue(attributes, "rowspan"), kMaxTableCells)) {
                    pastTables();
                    return shape;
                }
                recount(t);
            }
            if (shape.depth > kMaxNesting || shape.listItems > kMaxListItems || shape.tableCells > kMaxTableCells)
                return shape;
        }
        if (end == std::string::npos) break;
        at = end;
    }
    return shape;
}

std::string CHTMLCtrl::PastBounds(const std::string& html) {
    if (html.size() > kMaxPageBytes) return "it is larger than " + std::to_string(kMaxPageBytes / 1024) + " KB";
    const PageShape shape = Shape(html);
    if (shape.depth > kMaxNesting) return "its elements nest deeper than " + std::to_string(kMaxNesting) + " levels";
    if (shape.listItems > kMaxListItems) return "it has more than " + std::to_string(kMaxListItems) + " list items";
    if (shape.tableCells > kMaxTableCells)
        return "its tables have more than " + std::to_string(kMaxTableCells) + " cells, spans counted";
    if (shape.images > kMaxImages) return "it has more than " + std::to_string(kMaxImages) + " pictures";
    if (shape.elements > kMaxElements) return "it has more than " + std::to_string(kMaxElements) + " elements";
    return {};
}

std::string CHTMLCtrl::ShownHtml(const std::string& html, const std::string& name) {
    const std::string why = PastBounds(html);
    if (why.empty()) return RemoveScripts(html);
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
