/*
 * Collects titled HTML pages, shows them one at a time under a tab bar, and joins them into one
 * bounded document for printing. Titles and pages sit in two parallel vectors, so a tab's index
 * selects both. Pages must be added before OnInitDialog, which builds the tabs and the view from
 * them; tab changes then swap the view's content. Printing works from the stored pages and not
 * from the view, so the selected tab has no influence on it.
 */
#include "fwupgrade/FlashInfoDlg.h"

#include "fwupgrade/CHTMLCtrl.h"
#include "fwupgrade/CHtmlWnd.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/qtext.h"

#include <QDialog>
#include <QTabBar>

#include <algorithm>

FlashInfoDlg::FlashInfoDlg(QWidget* parent) : QdCommonDlgWithKorBaseHelp(IDD, parent, "Fwupgrade") {
    HookButton(IDC_PRINT, [this] { OnPrint(); });
}

void FlashInfoDlg::AddPage(const std::string& title, const std::string& html) {
    if (m_shown) return;
    m_titles.push_back(title);
    m_pages.push_back(html);
}

void FlashInfoDlg::OnInitDialog() {
    QdCommonDlgWithKorBaseHelp::OnInitDialog();
    m_shown = true;
    QDialog* dlg = Window();
    m_tabs = qobject_cast<QTabBar*>(plat::FindControl(dlg, IDC_TAB));
    // Fallback area for a dialog without a tab control.
    QRect area(8, 8, dlg->width() - 16, dlg->height() - 60);
    if (m_tabs) {
        for (const std::string& t : m_titles) m_tabs->addTab(plat::ToQString(t));
        const QRect tabs = m_tabs->geometry();
        QWidget* ok = plat::FindControl(dlg, IDOK);
        const int bottom = ok ? ok->geometry().top() - 6 : dlg->height() - 8;
        // QRect::bottom() is top + height - 1, hence the corrections by one. With tabs ending at
        // row 34 and OK starting at 300, bottom is 294 and the view gets rows 35 to 293.
        area = QRect(tabs.left(), tabs.bottom() + 1, tabs.width(), bottom - tabs.bottom() - 1);
    }
    m_html = new CHTMLCtrl(dlg);
    m_html->setObjectName("Chapter");
    m_html->setGeometry(area);
    m_html->show();
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged. The first page is set directly below instead.
    if (m_tabs)
        QObject::connect(m_tabs, &QTabBar::currentChanged, dlg, [this](int index) { OnSelChange(index); });
    m_html->SetHTML(m_pages.empty() ? kNoInformation : m_pages.front(), TRUE,
                    m_titles.empty() ? std::string() : m_titles.front());
}

void FlashInfoDlg::OnSelChange(int index) {
    // QTabBar reports -1 when no tab is current.
    if (!m_html || index < 0 || static_cast<size_t>(index) >= m_pages.size()) return;
    m_html->SetHTML(m_pages[index], TRUE, m_titles[static_cast<size_t>(index)]);
    m_html->setFocus();
}

namespace {

// A page's title as a note names it: escaped, and cut after 80 characters.
std::string NoteName(const std::string& title) {
    QString name = plat::ToQString(title);
    // Cut before escaping, so that an entity such as &amp; is never split.
    if (name.size() > 80) name = name.left(80) + QString::fromUtf8("\u2026");
    return plat::FromQString(name.toHtmlEscaped());
}

struct Omitted {
    size_t page;
    std::string why;
};

std::string Note(const std::vector<std::string>& titles, const std::vector<Omitted>& omitted) {
    std::string note;
    // With 23 omissions, 20 are named and the line after the loop counts the other 3.
    for (size_t i = 0; i < omitted.size() && i < FlashInfoDlg::kMaxNamedOmissions; ++i)
        note += "<p>The chapter \"" + NoteName(titles[omitted[i].page]) +
                "\" is not printed: printed with the chapters before it, " + omitted[i].why + ".</p>";
    if (omitted.size() > FlashInfoDlg::kMaxNamedOmissions)
        note += "<p>" + std::to_string(omitted.size() - FlashInfoDlg::kMaxNamedOmissions) +
                " more chapters are not printed.</p>";
    return note;
}

}  // namespace

// Works in two passes: the first keeps each page that still fits behind those already kept, the
// second makes room for the note. A page that does not fit is skipped, not the end of the run, so
// a shorter later one can still get in.
std::string FlashInfoDlg::PrintedBody() const {
    std::vector<std::string> kept;
    std::vector<size_t> keptPages;
    std::vector<Omitted> omitted;
    std::string body;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        std::string page = m_pages[i];
        CHTMLCtrl::ConvertEntities(page);
        const std::string shown = CHTMLCtrl::ShownHtml(page, i < m_titles.size() ? m_titles[i] : std::string());
        const std::string why = CHTMLCtrl::PastBounds(body + shown);
        if (!why.empty()) {
            omitted.push_back({i, why});
            continue;
        }
        body += shown;
        kept.push_back(shown);
        keptPages.push_back(i);
    }
    // The note takes room too: the last pages kept give way to it while the
    // whole is past the bounds.
    for (;;) {
        std::string printed = Note(m_titles, omitted) + body;
        const std::string why = CHTMLCtrl::PastBounds(printed);
        // Each further pass drops one kept page, so the loop ends; with none left, the note is
        // returned whatever its size.
        if (why.empty() || kept.empty()) return printed;
        // The last kept page is always the tail of body, so cutting its length removes exactly
        // that page.
        body.resize(body.size() - kept.back().size());
        kept.pop_back();
        Omitted last{keptPages.back(), why};
        keptPages.pop_back();
        // Keeps the note in page order: with 1 and 4 omitted, dropping page 3 gives 1, 3, 4.
        omitted.insert(std::lower_bound(omitted.begin(), omitted.end(), last,
                                        [](const Omitted& a, const Omitted& b) { return a.page < b.page; }),
                       last);
    }
}

void FlashInfoDlg::OnPrint() {
    CHtmlWnd page;
    page.SetBodyHTML(PrintedBody());
    page.PrintWithDialog(Window());
}
