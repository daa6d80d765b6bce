#include "fwupgrade/CHTMLCtrl.h"

#include "fwimage/BuiltinPages.h"
#include "platform/gui/qtext.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <vector>

CHTMLCtrl::CHTMLCtrl(QWidget* parent) : QTextBrowser(parent) {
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

CHTMLCtrl::PageShape CHTMLCtrl::Shape(const std::string& html) {
    std::vector<std::string> open;
    PageShape shape;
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
        const size_t end = html.find('>', p);
        const bool selfClosed = end != std::string::npos && end > p && html[end - 1] == '/';
        if (!closing && ++shape.elements > kMaxElements) return shape;
        if (closing) {
            for (size_t k = open.size(); k-- > 0;)
                if (open[k] == name) {
                    open.resize(k);
                    break;
                }
        } else if (!IsVoid(name) && !selfClosed) {
            if (EndsItself(name)) {
                // The open one of its kind ends here, with what was opened in it.
                for (size_t k = open.size(); k-- > 0;) {
                    if (open[k] == name) {
                        open.resize(k);
                        break;
                    }
                    if (OneOf(open[k], {"table", "ul", "ol", "dl", "select"})) break;
                }
            }
            open.push_back(name);
            shape.depth = std::max(shape.depth, static_cast<int>(open.size()));
            if (name == "li") ++shape.listItems;
            if (name == "td" || name == "th") ++shape.tableCells;
            if (shape.depth > kMaxNesting || shape.listItems > kMaxListItems || shape.tableCells > kMaxTableCells)
                return shape;
        }
        if (end == std::string::npos) break;
        at = end;
    }
    return shape;
}

std::string CHTMLCtrl::ShownHtml(const std::string& html) {
    if (html.size() > kMaxPageBytes)
        return "<p>This page is not shown: it is larger than " + std::to_string(kMaxPageBytes / 1024) + " KB.</p>";
    const PageShape shape = Shape(html);
    if (shape.depth > kMaxNesting)
        return "<p>This page is not shown: its elements nest deeper than " + std::to_string(kMaxNesting) + " levels.</p>";
    if (shape.listItems > kMaxListItems)
        return "<p>This page is not shown: it has more than " + std::to_string(kMaxListItems) + " list items.</p>";
    if (shape.tableCells > kMaxTableCells)
        return "<p>This page is not shown: it has more than " + std::to_string(kMaxTableCells) + " table cells.</p>";
    if (shape.elements > kMaxElements)
        return "<p>This page is not shown: it has more than " + std::to_string(kMaxElements) + " elements.</p>";
    return RemoveScripts(html);
}

BOOL CHTMLCtrl::SetHTML(const std::string& html, BOOL convert) {
    m_strHtml = html;
    if (convert) ConvertEntities(m_strHtml);
    setHtml(plat::ToQString(ShownHtml(m_strHtml)));
    return TRUE;
}

QVariant CHTMLCtrl::loadResource(int type, const QUrl& name) {
    // Only the image library's pictures: no file, no network.
    const QString url = name.toString();
    const QString prefix = QStringLiteral("res://fwimage.dll/");
    if (type == QTextDocument::ImageResource && url.startsWith(prefix, Qt::CaseInsensitive)) {
        QString picture = url.mid(prefix.size());
        while (picture.startsWith('/')) picture.remove(0, 1);
        if (const std::vector<BYTE>* bytes = FwimageGetPicture(picture.toStdString())) {
            QImage image;
            image.loadFromData(bytes->data(), static_cast<int>(bytes->size()));
            return image;
        }
    }
    return {};
}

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
