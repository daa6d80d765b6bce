#include "fwupgrade/FlashInfoDlg.h"

#include "fwupgrade/CHTMLCtrl.h"
#include "fwupgrade/CHtmlWnd.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/qtext.h"

#include <QDialog>
#include <QTabBar>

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
    QRect area(8, 8, dlg->width() - 16, dlg->height() - 60);
    if (m_tabs) {
        for (const std::string& t : m_titles) m_tabs->addTab(plat::ToQString(t));
        const QRect tabs = m_tabs->geometry();
        QWidget* ok = plat::FindControl(dlg, IDOK);
        const int bottom = ok ? ok->geometry().top() - 6 : dlg->height() - 8;
        area = QRect(tabs.left(), tabs.bottom() + 1, tabs.width(), bottom - tabs.bottom() - 1);
    }
    m_html = new CHTMLCtrl(dlg);
    m_html->setObjectName("Chapter");
    m_html->setGeometry(area);
    m_html->show();
    if (m_tabs)
        QObject::connect(m_tabs, &QTabBar::currentChanged, dlg, [this](int index) { OnSelChange(index); });
    m_html->SetHTML(m_pages.empty() ? kNoInformation : m_pages.front(), TRUE,
                    m_titles.empty() ? std::string() : m_titles.front());
}

void FlashInfoDlg::OnSelChange(int index) {
    if (!m_html || index < 0 || static_cast<size_t>(index) >= m_pages.size()) return;
    m_html->SetHTML(m_pages[index], TRUE, m_titles[static_cast<size_t>(index)]);
    m_html->setFocus();
}

void FlashInfoDlg::OnPrint() {
    CHtmlWnd page;
    std::string body;
    // Each chapter within its bounds, as the view shows it.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        std::string page = m_pages[i];
        CHTMLCtrl::ConvertEntities(page);
        body += CHTMLCtrl::ShownHtml(page, m_titles[i]);
    }
    page.SetBodyHTML(body);
    page.PrintWithDialog(Window());
}
