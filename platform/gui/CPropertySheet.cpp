/*
 * Runs a tabbed dialog around two pieces of state: m_active, the index of the page on show, and
 * m_ended, which tells that OK or Cancel has run. Create builds the window with the pages' windows
 * and DoModal runs it. Tab clicks go to SetActivePage, while OK, Cancel and Escape end in _End. A
 * tab change or OK goes through only when the current page's OnKillActive agrees.
 */
#include "platform/gui/CPropertySheet.h"

#include "platform/eventloop.h"
#include "platform/gui/CPropertyPage.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

CPropertySheet::CPropertySheet(std::string caption, QWidget* parent, UINT selectPage)
    : m_caption(std::move(caption)), m_parent(parent), m_selectPage(selectPage) {}

CPropertySheet::~CPropertySheet() { DestroyWindow(); }

void CPropertySheet::DestroyWindow() {
    if (!m_dlg) return;
    // Removing the pages' tabs must not switch pages any more.
    if (m_tabs) QObject::disconnect(m_tabs, nullptr, m_dlg, nullptr);
    m_tabs = nullptr;
    // Takes the tab widget and the pages' windows with it as children; the QPointers to them
    // become null.
    delete m_dlg.data();
    m_active = -1;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (page) m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

BOOL CPropertySheet::Create() {
    if (m_dlg) return TRUE;
    auto* dlg = new QDialog(m_parent);
    dlg->setWindowTitle(QString::fromLatin1(m_caption.c_str()));
    auto* layout = new QVBoxLayout(dlg);
    m_tabs = new QTabWidget(dlg);
    // Every tab shows its whole caption: the sheet grows to hold them all.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    layout->addWidget(m_tabs);
    for (CPropertyPage* p : m_pages) {
        if (!p->Create(this, m_tabs)) {
            // The page windows made so far go with dlg. m_dlg is still unset, so a later Create
            // starts afresh.
            delete dlg;
            m_tabs = nullptr;
            return FALSE;
        }
        // The page has no layout: its template's size is what it needs.
        p->Window()->setMinimumSize(p->Window()->size());
        m_tabs->addTab(p->Window(), QString::fromLatin1(p->Caption().c_str()));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, dlg);
    layout->addWidget(buttons);
    QObject::connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, dlg, [this] { PressOK(); });
    QObject::connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, dlg, [this] { PressCancel(); });
    QObject::connect(buttons->button(QDialogButtonBox::Help), &QPushButton::clicked, dlg, [this] { OnHelp(); });
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dlg);
    QObject::connect(f1, &QShortcut::activated, dlg, [this] { OnHelp(); });
    // Escape and the close box are Cancel.
    QObject::connect(dlg, &QDialog::rejected, dlg, [this] { _End(IDCANCEL); });
    m_dlg = dlg;
    m_active = -1;
    m_ended = false;
    m_result = IDCANCEL;
    // A start page out of range falls back to the first: 5 in a sheet of three pages gives 0.
    const int first = m_selectPage < m_pages.size() ? static_cast<int>(m_selectPage) : 0;
    if (!m_pages.empty()) {
        {
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(first);
        }
        m_active = first;
        m_pages[static_cast<size_t>(first)]->OnSetActive();
    }
    // Connected last, so that adding the tabs and choosing the first page do not run a page
    // change.
    QObject::connect(m_tabs, &QTabWidget::currentChanged, dlg, [this](int index) { _OnTabChanged(index); });
    return TRUE;
}

int CPropertySheet::DoModal() {
    plat::EnteringEventLoop("a dialog");
    if (!Create()) return -1;
    // The sheet may have ended before it runs, for instance when a page cancels it from
    // OnSetActive; exec would then wait for an end that has passed.
    if (!m_ended) m_dlg->exec();
    return m_result;
}

void CPropertySheet::_OnTabChanged(int index) {
    // Ignores the signal that SetActivePage itself causes through setCurrentIndex.
    if (m_switching || index == m_active) return;
    if (!SetActivePage(index)) {
        // The tab widget has already moved. When page 0 refuses a click on tab 2, the tab goes
        // back to 0 with signals blocked, so the return is not taken for another change.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_active);
    }
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (!m_dlg || !GetPage(index)) return FALSE;
    if (index == m_active) return TRUE;
    // While m_active is -1, GetPage gives null and there is no page to leave.
    if (CPropertyPage* cur = GetPage(m_active); cur && !cur->OnKillActive()) return FALSE;
    m_active = index;
    {
        m_switching = true;
        m_tabs->setCurrentIndex(index);
        m_switching = false;
    }
    GetPage(index)->OnSetActive();
    return TRUE;
}

BOOL CPropertySheet::PressOK() {
    if (!m_dlg) return FALSE;
    // Checking the page on show is enough, since pages shown earlier were checked when they were
    // left.
    if (CPropertyPage* cur = GetPage(m_active); cur && !cur->OnKillActive()) return FALSE;
    for (CPropertyPage* p : m_pages)
        if (p->WasShown()) p->OnOK();
    _End(IDOK);
    return TRUE;
}

void CPropertySheet::PressCancel() { _End(IDCANCEL); }

void CPropertySheet::_End(int result) {
    // On Cancel, done below emits rejected, which leads back here; the flag, set before the pages
    // are told, makes that second call return.
    if (m_ended) return;
    m_ended = true;
    m_result = result;
    if (result != IDOK) {
        for (CPropertyPage* p : m_pages)
            if (p->WasShown()) p->OnCancel();
    }
    // After Escape the dialog is already hidden, so done is not called again.
    if (m_dlg && m_dlg->isVisible()) m_dlg->done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
}
