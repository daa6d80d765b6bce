// The HTML view of the information pages: shows one page of HTML text as
// Qt's rich text. Nothing in a page runs: script elements are removed before
// the text is shown, and neither the view nor a printed page loads a file or
// anything from the network: its only pictures are the image library's own
// ("res://Fwimage.DLL//GO.GIF" and the others), and every other picture,
// style sheet or page a chapter names (a path, a file or data URL, a device)
// is a fixed placeholder (ChapterDocument). A link whose address begins with
// "app:" (in any case) is not followed: the rest of the address goes to
// OnAppCmd.
#pragma once
#include "platform/wintypes.h"

#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>
#include <string>

// The rich-text document of a chapter, in the view and in print: every
// resource comes from ChapterDocument::Resource, never from a file.
class ChapterDocument : public QTextDocument {
public:
    explicit ChapterDocument(QObject* parent = nullptr) : QTextDocument(parent) {}
    // The image library's pictures ("res://fwimage.dll/<name>", in any case);
    // Placeholder() for any other picture; an empty text for any other kind.
    static QVariant Resource(int type, const QUrl& name);
    // The picture that stands for one the chapter may not load.
    static const QImage& Placeholder();

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

class CHTMLCtrl : public QTextBrowser {
public:
    explicit CHTMLCtrl(QWidget* parent = nullptr);

    // Shows a page (Windows-1252 text); convert replaces the accented
    // lower-case letters by their entities first. name: the chapter's title,
    // told when the page is refused.
    BOOL SetHTML(const std::string& html, BOOL convert, const std::string& name = std::string());
    const std::string& GetHTML() const { return m_strHtml; }
    // The entity table: a, e, i, o, u with grave and acute accent.
    static void ConvertEntities(std::string& html);
    // The page without its script elements.
    static std::string RemoveScripts(const std::string& html);
    // Rich text is laid out in time that grows much faster than its size
    // when it is large, when its elements nest deep (unclosed tags nest
    // too), with the number of list items, with the grid its tables build
    // and with its pictures, so a page (a firmware image's chapters come from
    // outside) is shown only within these bounds; past them a short notice
    // stands in its place, with the chapter's name and the reason.
    // (What is in a table in a table counts twice toward it, and so on for
    // each table around: it is laid out again for each.)
    static constexpr size_t kMaxPageBytes = 128 * 1024;
    static constexpr int kMaxNesting = 48;
    static constexpr int kMaxListItems = 1000;
    // The cells of the grids the tables build: each table is as many rows
    // as it has and as many columns as its widest row, a cell's colspan and
    // rowspan counted (a cell that spans rows takes its columns in the rows
    // below), nested tables each their own grid. A table's cells are laid
    // out again for each table around it, so each cell of a table in a
    // table counts twice as much as one of the table around it.
    static constexpr int kMaxTableCells = 1500;
    // Tables in tables: the text of a cell is laid out again for each table
    // around it, so the work doubles with each level.
    static constexpr int kMaxTableNesting = 4;
    static constexpr int kMaxImages = 1000;
    // Every element counts here, those without content (br, hr, img) and
    // self-closed ones included: each is laid out.
    static constexpr int kMaxElements = 6000;
    struct PageShape {
        int depth = 0;       // how deep the elements nest
        int listItems = 0;   // li elements
        long long tableCells = 0;  // the cells of the tables' grids (nested ones weigh more)
        int tableDepth = 0;  // how deep tables nest in tables
        long long weightedBytes = 0;  // the page's bytes, those in tables in tables counted more
        int images = 0;      // img elements
        int elements = 0;    // start tags of every kind
    };
    // The page's elements as the rich text's parser nests them: a tag's
    // name read as it reads it (blanks after the '<', quotes and numeric
    // character references taken); br, img, hr and meta hold nothing, every
    // other element (one it does not know too) holds what follows it until
    // an end tag of exactly its name closes it; a stray end tag changes
    // nothing; a p ends the p it is in past inline elements, an li the li
    // it is directly in, a td or th is moved into the nearest row and a tr
    // into the nearest table (each given a table and a row of their own
    // when there is none). Counting stops once a bound is passed.
    static PageShape Shape(const std::string& html);
    // Why a page is past a bound ("it has more than 1000 list items"), or
    // empty when it is within them.
    static std::string PastBounds(const std::string& html);
    // The page as it may be laid out: without its scripts, or the notice
    // when it is past a bound (naming the chapter when a name is given).
    static std::string ShownHtml(const std::string& html, const std::string& name = std::string());
    // What an "app:" link asks of the program; nothing in this view.
    virtual void OnAppCmd(const std::string& command) { (void)command; }

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void OnLink(const QUrl& url);

private:
    std::string m_strHtml;
};
