#include "fwupgrade/CHTMLCtrl.h"

#include "fwimage/BuiltinPages.h"
#include "platform/gui/qtext.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>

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
    for (const auto& e : table) {
        for (size_t at = html.find(static_cast<char>(e.c)); at != std::string::npos;
             at = html.find(static_cast<char>(e.c), at + std::char_traits<char>::length(e.entity)))
            html.replace(at, 1, e.entity);
    }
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

BOOL CHTMLCtrl::SetHTML(const std::string& html, BOOL convert) {
    m_strHtml = html;
    if (convert) ConvertEntities(m_strHtml);
    setHtml(plat::ToQString(RemoveScripts(m_strHtml)));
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
