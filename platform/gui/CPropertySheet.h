// A modal property sheet: a tab per page, and OK, Cancel and Help below.
// Changing tabs first leaves the page on show (its values are read and
// checked; a page that does not pass keeps the tab), then shows the other.
// OK leaves the page on show the same way and, when it passes, tells every
// page that was ever on show; Cancel tells them without reading anything.
// The sheet does not own its pages; their windows live as long as the
// sheet's window. A sheet that owns its pages destroys its window
// (DestroyWindow) before they go.
#pragma once
#include "platform/wintypes.h"

#include <QPointer>
#include <string>
#include <vector>

class CPropertyPage;
class QDialog;
class QTabWidget;
class QWidget;

class CPropertySheet {
public:
    enum { ID_HELP = 57670 };

    CPropertySheet(std::string caption, QWidget* parent, UINT selectPage = 0);
    virtual ~CPropertySheet();
    CPropertySheet(const CPropertySheet&) = delete;
    CPropertySheet& operator=(const CPropertySheet&) = delete;

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_active; }
    CPropertyPage* GetActivePage() const { return GetPage(m_active); }

    // Builds the window and shows the selected page, without running it;
    // FALSE when a page's template cannot be loaded. DoModal calls it.
    BOOL Create();
    // IDOK or IDCANCEL; -1 when the sheet cannot be built.
    int DoModal();
    // Shows another page as a click on its tab would; FALSE when the page on
    // show cannot be left.
    BOOL SetActivePage(int index);
    // OK as the button does; FALSE when the page on show keeps the sheet open.
    BOOL PressOK();
    void PressCancel();

    // Closes and deletes the window and the pages' windows (the pages stay).
    void DestroyWindow();

    QDialog* Window() const { return m_dlg; }
    QTabWidget* Tabs() const { return m_tabs; }
    const std::string& Caption() const { return m_caption; }

protected:
    // Help button and F1; nothing by default.
    virtual void OnHelp() {}

private:
    void _OnTabChanged(int index);
    void _End(int result);

    std::string m_caption;
    QWidget* m_parent;
    UINT m_selectPage;
    std::vector<CPropertyPage*> m_pages;
    QPointer<QDialog> m_dlg;
    QTabWidget* m_tabs = nullptr;
    int m_active = -1;
    int m_result = IDCANCEL;
    bool m_switching = false;
    bool m_ended = false;  // OK or Cancel has run
};
