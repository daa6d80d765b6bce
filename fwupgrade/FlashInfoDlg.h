// "Flash Information" (dialog 2406): one tab per page of HTML (the image's
// main chapter and a report per device), shown in a CHTMLCtrl. Pages are
// added before the dialog is shown.
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include <string>
#include <vector>

class CHTMLCtrl;
class QTabBar;

class FlashInfoDlg : public QdCommonDlgWithKorBaseHelp {
public:
    enum { IDD = 2406, IDC_TAB = 35047, IDC_PRINT = 35049 };
    static constexpr const char* kNoInformation = "<H1>No information found</H1>";

    explicit FlashInfoDlg(QWidget* parent);

    // Has an effect only before the dialog is shown.
    void AddPage(const std::string& title, const std::string& html);
    const std::vector<std::string>& GetTitles() const { return m_titles; }
    const std::vector<std::string>& GetPages() const { return m_pages; }
    CHTMLCtrl* GetHtmlCtrl() const { return m_html; }

    void OnInitDialog() override;
    void OnSelChange(int index);
    void OnPrint();
    // What Print prints: the pages in order, each as the view shows it (a
    // page past the view's bounds is its notice), as long as the document
    // they make stays within the bounds the view sets for one page
    // (CHTMLCtrl::PastBounds): a page that would take it past them is left
    // out, and a note at the top names it and says why. At most
    // kMaxNamedOmissions pages are named; the rest are counted.
    std::string PrintedBody() const;
    static constexpr size_t kMaxNamedOmissions = 20;

private:
    std::vector<std::string> m_titles;
    std::vector<std::string> m_pages;
    CHTMLCtrl* m_html = nullptr;
    QTabBar* m_tabs = nullptr;
    bool m_shown = false;
};
