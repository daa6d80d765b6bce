/*
 * Builds the document, view and frame of one document kind from run-time class records and keeps
 * the list of its open documents. OpenDocumentFile drives the work: it creates the document, then
 * the frame with its view, lets the document start empty or load the path, and updates and shows
 * the frame last. A step that fails ends the opening with null. AddDocument and RemoveDocument
 * keep the list and the document's back pointer in step.
 */
#include "platform/gui/CMultiDocTemplate.h"

#include "platform/gui/CDocument.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CView.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"

#include <QMdiArea>
#include <QRect>

#include <algorithm>
#include <cctype>

CALDX_IMPLEMENT_DYNAMIC(CMultiDocTemplate, CObject)

CMultiDocTemplate::CMultiDocTemplate(UINT id, const CRuntimeClass* document, const CRuntimeClass* frame,
                                     const CRuntimeClass* view, std::string docStrings)
    : m_nIDResource(id), m_pDocClass(document), m_pFrameClass(frame), m_pViewClass(view),
      m_strDocStrings(std::move(docStrings)) {}

// A document that survives the closing must not keep a pointer to the destroyed template.
CMultiDocTemplate::~CMultiDocTemplate() {
    CloseAllDocuments();
    // Documents that do not delete themselves are only let go.
    for (CDocument* d : m_docList) d->m_pDocTemplate = nullptr;
}

BOOL CMultiDocTemplate::GetDocString(std::string& out, DocStringIndex index) const {
    out.clear();
    size_t start = 0;
    // Skips one line feed per index. With the lines Main, Doc and New, index 1 starts at offset 5
    // and ends before the feed at offset 8, which gives Doc.
    for (int i = 0; i < index; ++i) {
        start = m_strDocStrings.find('\n', start);
        if (start == std::string::npos) return FALSE;
        ++start;
    }
    const size_t end = m_strDocStrings.find('\n', start);
    out = m_strDocStrings.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty line counts as missing, so callers take their fallback.
    return out.empty() ? FALSE : TRUE;
}

BOOL CMultiDocTemplate::MatchDocType(const char* path) const {
    std::string ext;
    if (!path || !GetDocString(ext, filterExt)) return FALSE;
    std::string p = path;
    if (p.size() < ext.size()) return FALSE;
    auto lower = [](std::string s) {
        // A byte above 127 can be a negative char, for which tolower is undefined, hence the cast.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Compares the tail of the path without regard to case: with the extension .txt, A.TXT
    // matches.
    return lower(p.substr(p.size() - ext.size())) == lower(ext) ? TRUE : FALSE;
}

CDocument* CMultiDocTemplate::CreateNewDocument() {
    CObject* obj = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    // A missing class and an object of another type both give null here; deleting a null obj does
    // nothing.
    auto* doc = dynamic_cast<CDocument*>(obj);
    if (!doc) {
        delete obj;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CMDIChildWnd* CMultiDocTemplate::CreateNewFrame(CDocument* doc) {
    CObject* frameObj = m_pFrameClass ? m_pFrameClass->CreateObject() : new CMDIChildWnd;
    auto* frame = dynamic_cast<CMDIChildWnd*>(frameObj);
    if (!frame) {
        delete frameObj;
        return nullptr;
    }
    CObject* viewObj = m_pViewClass ? m_pViewClass->CreateObject() : nullptr;
    auto* view = dynamic_cast<CView*>(viewObj);
    if (!view) {
        delete viewObj;
        delete frame;
        return nullptr;
    }
    // The frame takes over the view here, so from now on deleting the frame deletes both.
    frame->setWidget(view);
    if (doc) doc->AddView(view);
    if (CWinApp* app = CWinApp::Get(); app && app->GetMdiArea()) app->GetMdiArea()->addSubWindow(frame);
    frame->hide();
    return frame;
}

void CMultiDocTemplate::InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, BOOL makeVisible) {
    if (!frame) return;
    if (CView* v = frame->GetActiveView()) v->OnInitialUpdate();
    if (doc) frame->setWindowTitle(plat::ToQString(doc->GetTitle()));
    if (makeVisible) {
        frame->show();
        if (QMdiArea* mdi = frame->mdiArea()) {
            FitIntoArea(frame, mdi->viewport()->rect());
            mdi->setActiveSubWindow(frame);
        }
    }
}

void CMultiDocTemplate::FitIntoArea(QWidget* frame, const QRect& area) {
    if (!frame || area.isEmpty() || frame->isMaximized() || frame->isMinimized()) return;
    // No larger than the work area, and moved in so that all of it shows:
    // its title bar, its view and the status panes at its foot.
    const QSize size = frame->size().boundedTo(area.size());
    QPoint at = frame->pos();
    // The size is already bounded by the area, so the upper limit is not below the lower one, as
    // clamp requires. A 1000 by 300 frame at (50, 400) in an 800 by 600 area at the origin becomes
    // 800 by 300 at (0, 300).
    at.setX(std::clamp(at.x(), area.left(), area.left() + area.width() - size.width()));
    at.setY(std::clamp(at.y(), area.top(), area.top() + area.height() - size.height()));
    frame->setGeometry(QRect(at, size));
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible) {
    // A kind that cannot make its document or its window says so: the user
    // asked for a document and must not be left with nothing and no word.
    auto cannotCreate = [] { plat::MessageBox("Failed to create empty document.", {}, MB_OK | MB_ICONEXCLAMATION); };
    CDocument* doc = CreateNewDocument();
    if (!doc) {
        cannotCreate();
        return nullptr;
    }
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;  // a failed frame must not take the document with it
    CMDIChildWnd* frame = CreateNewFrame(doc);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        delete doc;
        cannotCreate();
        return nullptr;
    }
    if (!path) {
        // The title is set first, so OnNewDocument can still replace it.
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            delete frame;
            return nullptr;
        }
        // Counted only on success, so a refused new document does not use up its number.
        ++m_nUntitledCount;
    } else {
        if (!doc->OnOpenDocument(path)) {
            delete frame;
            return nullptr;
        }
        doc->SetPathName(path);
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc) {
    std::string name;
    // With two untitled documents counted and the name Doc, the title is Doc3.
    if (GetDocString(name, docName)) name += std::to_string(m_nUntitledCount + 1);
    else name = "Untitled";
    doc->SetTitle(name);
}

void CMultiDocTemplate::CloseAllDocuments() {
    // Closing can take documents out of m_docList, so the loop runs over a copy and looks each
    // pointer up again before using it; one already gone is skipped without being touched.
    const std::vector<CDocument*> docs = m_docList;
    for (CDocument* d : docs)
        if (std::find(m_docList.begin(), m_docList.end(), d) != m_docList.end()) d->OnCloseDocument();
}

void CMultiDocTemplate::AddDocument(CDocument* doc) {
    // A document is listed once, however often it is added.
    if (std::find(m_docList.begin(), m_docList.end(), doc) != m_docList.end()) return;
    m_docList.push_back(doc);
    doc->m_pDocTemplate = this;
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc) {
    auto it = std::find(m_docList.begin(), m_docList.end(), doc);
    if (it != m_docList.end()) m_docList.erase(it);
    // Cleared even when the document was not in the list; doc must not be null.
    doc->m_pDocTemplate = nullptr;
}
