/*
 * Collects a title, body HTML and body attributes, builds one HTML page from them, and lays that
 * page out in a ChapterDocument for a printer. The stored script never enters the page, whose
 * script element stays empty.
 */
#include "fwupgrade/CHtmlWnd.h"

#include "platform/eventloop.h"
#include "fwupgrade/CHTMLCtrl.h"
#include "platform/gui/qtext.h"

#include <QPrintDialog>
#include <QPrinter>

void CHtmlWnd::SetTitle(const std::string& title) {
    if (!title.empty()) m_strTitle = title;
}

void CHtmlWnd::SetScript(const std::string& script) {
    if (!script.empty()) m_strScript = script;
}

void CHtmlWnd::SetBodyHTML(const std::string& html) {
    if (!html.empty()) m_strBody = html;
}

void CHtmlWnd::AddBodyAttribute(const std::string& name, const std::string& value) {
    // Repeated names are kept, so adding one twice writes it twice in the body tag.
    if (!name.empty()) m_attributes.emplace_back(name, value);
}

std::string CHtmlWnd::GetDocument() const {
    std::string page = "<html>\n<head>\n<title>" + QString::fromStdString(m_strTitle).toHtmlEscaped().toStdString() +
                       "</title>\n<script></script>\n</head>\n<body";
    for (const auto& [name, value] : m_attributes)
        page += " " + name + "=\"" + QString::fromStdString(value).toHtmlEscaped().toStdString() + "\"";
    // The body goes in as markup, not escaped, once ShownHtml has dropped its scripts or put the
    // notice in its place; no chapter name is passed, so the notice names none.
    page += ">\n" + CHTMLCtrl::ShownHtml(m_strBody) + "\n</body>\n</html>\n";
    return page;
}

void CHtmlWnd::Print(QPrinter& printer) const {
    // Laid out as the view lays it out: no picture from a file.
    ChapterDocument document;
    document.setHtml(plat::ToQString(GetDocument()));
    document.print(&printer);
}

bool CHtmlWnd::PrintWithDialog(QWidget* parent) const {
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    plat::EnteringEventLoop("a dialog");
    if (dialog.exec() != QDialog::Accepted) return false;
    Print(printer);
    return true;
}
