// The application object of the document/view framework: the main window,
// the document templates (owned), opening files and closing all documents.
// One exists at a time; CWinApp::Get() finds it (null when none).
#pragma once
#include "platform/winmsg.h"
#include "platform/wintypes.h"

#include <memory>
#include <string>
#include <vector>

class CDocManager;
class CRecentFileList;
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

    // The document manager decides which template opens a file and which
    // makes a new document; the default one takes the first that fits.
    void SetDocManager(std::unique_ptr<CDocManager> manager);
    CDocManager* GetDocManager() const { return m_pDocManager.get(); }
    // Opens a file through the document manager; null when it is not opened.
    virtual CDocument* OpenDocumentFile(const char* path);
    // File > New through the document manager.
    void OnFileNew();

    // The recent-file list of maxMRU entries, read from the profile (none
    // when maxMRU is 0); SaveStdProfileSettings writes it back.
    void LoadStdProfileSettings(int maxMRU);
    void SaveStdProfileSettings();
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }
    virtual void AddToRecentFileList(const std::string& path);
    // Opens the index-th recent file; one that does not open leaves the list.
    CDocument* OpenRecentFile(int index);
    // Closes every document of every template without asking to save.
    void CloseAllDocuments(BOOL endSession);
    // TRUE when every modified document agrees to close.
    BOOL SaveAllModified();

private:
    plat::Window* m_pMainWnd = nullptr;
    QWidget* m_pMainWidget = nullptr;
    QMdiArea* m_pMdiArea = nullptr;
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_templates;
    std::unique_ptr<CDocManager> m_pDocManager;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
};
