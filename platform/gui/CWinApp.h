// The application object of the document/view framework: the main window,
// the document templates (owned), opening files and closing all documents.
// One exists at a time; CWinApp::Get() finds it (null when none).
#pragma once
#include "platform/winmsg.h"
#include "platform/wintypes.h"

#include <memory>
#include <string>
#include <vector>

class CDocument;
class CMultiDocTemplate;
class QMdiArea;
class QWidget;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();  // closes every document, then deletes the templates
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    static CWinApp* Get();

    // The main window: its message window, its widget and its MDI area.
    void SetMainWnd(plat::Window* window, QWidget* widget, QMdiArea* mdi);
    plat::Window* GetMainWnd() const { return m_pMainWnd; }
    HWND GetMainHwnd() const;
    QWidget* GetMainWidget() const { return m_pMainWidget; }
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }

    void AddDocTemplate(std::unique_ptr<CMultiDocTemplate> tmpl);
    const std::vector<std::unique_ptr<CMultiDocTemplate>>& GetTemplates() const { return m_templates; }

    // Opens a file with the first template that claims it; null (after a
    // message box) when none does or the file cannot be read.
    virtual CDocument* OpenDocumentFile(const char* path);
    // Closes every document of every template without asking to save.
    void CloseAllDocuments(BOOL endSession);
    // TRUE when every modified document agrees to close.
    BOOL SaveAllModified();

private:
    plat::Window* m_pMainWnd = nullptr;
    QWidget* m_pMainWidget = nullptr;
    QMdiArea* m_pMdiArea = nullptr;
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_templates;
};
