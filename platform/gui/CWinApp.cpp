/*
 * Holds the state shared by the whole program and passes requests on: opening a file and File >
 * New go to the document manager, while closing and saving run through the templates' documents.
 * The recent-file list exists only after LoadStdProfileSettings was given a positive count, so the
 * methods here test it for null first.
 */
#include "platform/gui/CWinApp.h"

#include "platform/gui/CDocManager.h"
#include "platform/gui/CDocument.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/CRecentFileList.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() : m_pDocManager(std::make_unique<CDocManager>()) { g_app = this; }

CWinApp::~CWinApp() {
    // Documents go before the templates through which they are reached.
    CloseAllDocuments(TRUE);
    m_templates.clear();
    // A later object may have taken over the pointer, which then stays.
    if (g_app == this) g_app = nullptr;
}

CWinApp* CWinApp::Get() { return g_app; }

void CWinApp::SetMainWnd(plat::Window* window, QWidget* widget, QMdiArea* mdi) {
    m_pMainWnd = window;
    m_pMainWidget = widget;
    m_pMdiArea = mdi;
}

HWND CWinApp::GetMainHwnd() const { return m_pMainWnd ? m_pMainWnd->Handle() : nullptr; }

void CWinApp::AddDocTemplate(std::unique_ptr<CMultiDocTemplate> tmpl) {
    if (tmpl) m_templates.push_back(std::move(tmpl));
}

void CWinApp::SetDocManager(std::unique_ptr<CDocManager> manager) {
    // Null restores the default manager, so m_pDocManager can be used without a test.
    m_pDocManager = manager ? std::move(manager) : std::make_unique<CDocManager>();
}

CDocument* CWinApp::OpenDocumentFile(const char* path) { return m_pDocManager->OpenDocumentFile(path); }

void CWinApp::OnFileNew() { m_pDocManager->OnFileNew(); }

void CWinApp::LoadStdProfileSettings(int maxMRU) {
    m_pRecentFileList.reset();
    if (maxMRU <= 0) return;
    m_pRecentFileList = std::make_unique<CRecentFileList>(CRecentFileList::ID_FILE_MRU_FILE1, "Recent File List", "File%d", maxMRU);
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings() {
    if (m_pRecentFileList) m_pRecentFileList->WriteList();
}

void CWinApp::AddToRecentFileList(const std::string& path) {
    if (m_pRecentFileList) m_pRecentFileList->Add(path);
}

CDocument* CWinApp::OpenRecentFile(int index) {
    if (!m_pRecentFileList || index < 0 || index >= static_cast<int>(m_pRecentFileList->Files().size())) return nullptr;
    // A copy, because a reference would not survive a change to the list during the open.
    const std::string path = m_pRecentFileList->Files()[static_cast<size_t>(index)];
    CDocument* doc = OpenDocumentFile(path.c_str());
    if (!doc) m_pRecentFileList->Remove(index);
    return doc;
}

void CWinApp::CloseAllDocuments(BOOL) {
    for (auto& t : m_templates) t->CloseAllDocuments();
}

BOOL CWinApp::SaveAllModified() {
    for (auto& t : m_templates)
        for (CDocument* d : t->GetDocuments())
            if (!d->SaveModified()) return FALSE;
    return TRUE;
}
