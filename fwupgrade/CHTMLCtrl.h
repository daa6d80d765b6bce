// The HTML view of the information pages: shows one page of HTML text as
// Qt's rich text. Nothing in a page runs: script elements are removed before
// the text is shown, and the view loads no file and nothing from the network;
// its only pictures are the image library's own ("res://Fwimage.DLL//GO.GIF"
// and the others). A link whose address begins with "app:" (in any case) is
// not followed: the rest of the address goes to OnAppCmd.
#pragma once
#include "platform/wintypes.h"

#include <QTextBrowser>
#include <string>

class CHTMLCtrl : public QTextBrowser {
public:
    explicit CHTMLCtrl(QWidget* parent = nullptr);

    // Shows a page (Windows-1252 text); convert replaces the accented
    // lower-case letters by their entities first.
    BOOL SetHTML(const std::string& html, BOOL convert);
    const std::string& GetHTML() const { return m_strHtml; }
    // The entity table: a, e, i, o, u with grave and acute accent.
    static void ConvertEntities(std::string& html);
    // The page without its script elements.
    static std::string RemoveScripts(const std::string& html);
    // What an "app:" link asks of the program; nothing in this view.
    virtual void OnAppCmd(const std::string& command) { (void)command; }

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void OnLink(const QUrl& url);

private:
    std::string m_strHtml;
};
