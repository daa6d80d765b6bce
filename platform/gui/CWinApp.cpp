#include "platform/gui/CWinApp.h"

#include "platform/gui/CDocument.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/msgbox.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp() {
    CloseAllDocuments(TRUE);
    m_templates.clear();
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

CDocument* CWinApp::OpenDocumentFile(const char* path) {
    for (auto& t : m_templates)
        if (t->MatchDocType(path)) return t->OpenDocumentFile(path);
    plat::MessageBox(std::string("The file ") + (path ? path : "") + " is not a project file of this program.", {},
                     MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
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
