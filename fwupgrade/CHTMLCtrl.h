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
    // Rich text is laid out in time that grows much faster than its size
    // when it is large, when its elements nest deep (unclosed tags nest
    // too) and with the number of list items and table cells, so a page (a
    // firmware image's chapters come from outside) is shown only within
    // these bounds; past them a short notice stands in its place.
    static constexpr size_t kMaxPageBytes = 128 * 1024;
    static constexpr int kMaxNesting = 48;
    static constexpr int kMaxListItems = 1000;
    static constexpr int kMaxTableCells = 1500;
    // Every element counts here, those without content (br, hr, img) and
    // self-closed ones included: each is laid out.
    static constexpr int kMaxElements = 6000;
    struct PageShape {
        int depth = 0;       // how deep the elements nest
        int listItems = 0;   // li elements
        int tableCells = 0;  // td and th elements
        int elements = 0;    // start tags of every kind
    };
    // The page's elements as a browser's parser nests them: elements without
    // content (br, img...) add nothing to the depth, and a p, li, td or
    // another element whose end tag may be left out is closed by the next
    // one of its kind. Counting stops once a bound is passed.
    static PageShape Shape(const std::string& html);
    // The page as it may be laid out: without its scripts, or the notice
    // when it is past a bound.
    static std::string ShownHtml(const std::string& html);
    // What an "app:" link asks of the program; nothing in this view.
    virtual void OnAppCmd(const std::string& command) { (void)command; }

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void OnLink(const QUrl& url);

private:
    std::string m_strHtml;
};
