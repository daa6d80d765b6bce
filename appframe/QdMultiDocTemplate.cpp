#include "appframe/QdMultiDocTemplate.h"

#include "appframe/QdDoc.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "trace/Utils.h"

#include <cstdio>

CALDX_IMPLEMENT_DYNAMIC(QdMultiDocTemplate, CMultiDocTemplate)

namespace {
void FailedToCreate() { plat::MessageBox("Failed to create empty document.", {}, MB_OK, 0xFFFFFFFFu); }
}  // namespace

QdMultiDocTemplate::QdMultiDocTemplate(UINT id, const CRuntimeClass* document, const CRuntimeClass* frame,
                                       const CRuntimeClass* view, FileTest fileTest, std::string docStrings)
    : CMultiDocTemplate(id, document, frame, view, std::move(docStrings)), m_pFileTest(fileTest) {}

BOOL QdMultiDocTemplate::GetDocString(std::string& out, DocStringIndex index) const {
    return CMultiDocTemplate::GetDocString(out, index);
}

BOOL QdMultiDocTemplate::MatchDocType(const char* path) const {
    if (m_pFileTest) return path && m_pFileTest(path) == 1 ? TRUE : FALSE;
    return CMultiDocTemplate::MatchDocType(path);
}

BOOL QdMultiDocTemplate::DocumentSupportsDev(const DevInfo& device) {
    CDocument* created = CreateNewDocument();
    if (!created) {
        FailedToCreate();
        return FALSE;
    }
    auto* doc = dynamic_cast<QdDoc*>(created);
    const BOOL supported = doc && doc->IsSupportedDev(device) ? TRUE : FALSE;
    delete created;
    return supported;
}

CDocument* QdMultiDocTemplate::UploadDocumentFile(DWORD address, StatusWnd& progress, const QdDoc::UploadPath* path) {
    CDocument* created = CreateNewDocument();
    auto* doc = dynamic_cast<QdDoc*>(created);
    if (!doc) {
        delete created;
        FailedToCreate();
        return nullptr;
    }
    doc->SetUploading(TRUE);
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CMDIChildWnd* frame = CreateNewFrame(doc);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        FailedToCreate();
        delete doc;
        return nullptr;
    }
    const UINT n = m_nUntitledCount + 1;
    std::string title;
    if (GetDocString(title, docName)) title += std::to_string(n);
    else title = "Untitled";
    doc->SetTitle(title);
    // Destroying the frame closes the document with its last view.
    auto dropFrame = [&] {
        doc->m_bAutoDelete = TRUE;
        delete frame;
    };
    if (!doc->OnNewDocument()) {
        dropFrame();
        return nullptr;
    }
    ++m_nUntitledCount;
    if (path) doc->SetUploadPath(*path);
    if (!doc->Upload(progress, CDWordArray{address}, FALSE)) {
        dropFrame();
        return nullptr;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "Uploaded #%u", n);
    title = buf;
    // Titled by the project file name the device keeps, and offered to be
    // saved under it in the user's folder: a folder the device names (a
    // path kept from another computer, or one that climbs out) is never one
    // to write to.
    std::string name;
    if (doc->GetProductRevInfoFileName(name)) name = QdDoc::SafeFileName(name);
    if (!name.empty()) {
        // A file's name as the file system holds it, shown as titles show it.
        title = plat::PathText(name);
        std::string folder;
        GetUserHomeDir_DefaultToExe(folder);
        doc->SetPathName(folder + name, FALSE);
    }
    doc->SetTitle(title);
    InitialUpdateFrame(frame, doc, TRUE);
    doc->SetUploading(FALSE);
    doc->SetLostFocus(FALSE);
    return doc;
}
