// The printable form of the information pages: a blank page (an empty title,
// an empty script element and an empty body) filled with a title, body HTML
// and body attributes, printed through the print dialog. The script text is
// kept with the page but never run.
#pragma once
#include <QString>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class QWidget;

class CHtmlWnd {
public:
    // An empty or absent value keeps what was stored before.
    void SetTitle(const std::string& title);
    void SetScript(const std::string& script);
    void SetBodyHTML(const std::string& html);
    void AddBodyAttribute(const std::string& name, const std::string& value);

    // The whole page as it would be shown.
    std::string GetDocument() const;
    // Prints the page on the printer.
    void Print(QPrinter& printer) const;
    // Asks for a printer with the print dialog; FALSE when cancelled.
    bool PrintWithDialog(QWidget* parent) const;

private:
    std::string m_strTitle;
    std::string m_strScript;
    std::string m_strBody;
    std::vector<std::pair<std::string, std::string>> m_attributes;
};
