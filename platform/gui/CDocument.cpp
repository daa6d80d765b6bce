/*
 * Ties a document to its file, its views and its template. Opening and saving both run Serialize
 * on an archive, and clear the modified flag. Views are linked in both directions by AddView and
 * RemoveView, and losing the last one closes an auto-delete document. After OnCloseDocument or
 * RemoveView the document may therefore be gone, and callers must not use it without knowing
 * otherwise.
 */
#include "platform/gui/CDocument.h"

#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/CView.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"

#include <algorithm>

CALDX_IMPLEMENT_DYNAMIC(CDocument, CObject)

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // Views that outlive the document must not keep a pointer to it.
    for (CView* v : m_views) v->m_pDocument = nullptr;
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* path) {
    DeleteContents();
    SetModifiedFlag(FALSE);
    try {
        auto ar = CArchive::LoadFile(path ? path : "");
        Serialize(*ar);
    } catch (const CArchiveException&) {
        plat::MessageBox("Unable to read the file " + plat::PathText(path ? path : "") + ".", {}, MB_OK | MB_ICONEXCLAMATION);
        // Drops whatever was read before the failure, so no half-loaded contents remain.
        DeleteContents();
        return FALSE;
    }
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* path) {
    CArchive ar;
    try {
        // Serialize fills the archive before the file is touched, so an exception here leaves the
        // file on disk as it was.
        Serialize(ar);
    } catch (const CArchiveException&) {
        plat::MessageBox("Unable to write the file " + plat::PathText(path ? path : "") + ".", {}, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!path || !ar.SaveToFile(path)) {
        plat::MessageBox("Unable to write the file " + plat::PathText(path ? path : "") + ".", {}, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // Deleting frames and views can lead back here; the flag stops a second close inside the
    // first.
    if (m_bClosing) return;
    m_bClosing = true;
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;  // the frames going below must not delete us
    // Ends only because deleting a view takes it out of m_views; a view left in the list would be
    // deleted twice.
    while (!m_views.empty()) {
        CView* view = m_views.front();
        if (CMDIChildWnd* frame = view->GetParentFrame()) delete frame;  // deletes the view
        else delete view;
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    m_bClosing = false;
    // Must stay last, as no member may be touched afterwards.
    if (m_bAutoDelete) delete this;
}

void CDocument::SetTitle(const std::string& title) {
    m_strTitle = title;
    for (CView* view : m_views)
        if (CMDIChildWnd* frame = view->GetParentFrame()) frame->setWindowTitle(plat::ToQString(title));
}

void CDocument::SetPathName(const std::string& path, BOOL addToMRU) {
    m_strPathName = path;
    const size_t slash = path.find_last_of('/');
    // "/tmp/a.prj" gives the title "a.prj"; a path without a slash is used whole.
    SetTitle(plat::PathText(slash == std::string::npos ? path : path.substr(slash + 1)));
    if (addToMRU)
        if (CWinApp* app = CWinApp::Get()) app->AddToRecentFileList(path);
}

void CDocument::AddView(CView* view) {
    // Null and already attached views are ignored, so a view is listed once and updated once.
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
    if (m_views.empty() && m_bAutoDelete && !m_bClosing) OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint) {
    // Works on a copy, because an OnUpdate that adds or removes views would invalidate iteration
    // over m_views.
    const std::vector<CView*> views = m_views;
    for (CView* v : views)
        if (v != sender) v->OnUpdate(sender, hint);
}
