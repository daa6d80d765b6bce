// The document template of every device-document kind: the framework's
// template plus the kind's resource id and static file test, the question
// whether a found device suits the kind, and a new document filled from a
// device (Upload All).
#pragma once
#include "appframe/QdDoc.h"
#include "platform/gui/CMultiDocTemplate.h"

#include <string>

class CDocument;
class DevInfo;
class StatusWnd;

class QdMultiDocTemplate : public CMultiDocTemplate {
    CALDX_DECLARE_DYNAMIC(QdMultiDocTemplate)
public:
    using FileTest = int (*)(const char* path);  // 1 when the file belongs to the kind

    QdMultiDocTemplate(UINT id, const CRuntimeClass* document, const CRuntimeClass* frame, const CRuntimeClass* view,
                       FileTest fileTest, std::string docStrings = {});

    UINT GetResourceID() const { return m_nIDResource; }
    FileTest GetFileTest() const { return m_pFileTest; }
    BOOL GetDocString(std::string& out, DocStringIndex index) const override;
    // The file test when the kind has one, else the file's extension.
    BOOL MatchDocType(const char* path) const override;

    // Asks a throw-away document of the kind; FALSE after message 61700 when
    // none can be made.
    BOOL DocumentSupportsDev(const DevInfo& device);
    // A new, visible document uploaded from the device at address, reached
    // on path when one is given; null when it cannot be made or the upload
    // fails (nothing is left behind).
    CDocument* UploadDocumentFile(DWORD address, StatusWnd& progress, const QdDoc::UploadPath* path = nullptr);

private:
    FileTest m_pFileTest;
};
