// The template of one document kind: how its documents, child frames and
// views are made, its document strings, and the documents it has open.
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

#include <string>
#include <vector>

class CDocument;
class CMDIChildWnd;
class QRect;
class QWidget;

class CMultiDocTemplate : public CObject {
    CALDX_DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    // Indexes of the document string's lines (separated by line feeds).
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    // frame may be null: a plain CMDIChildWnd. docStrings are the lines of
    // the kind's document string.
    CMultiDocTemplate(UINT id, const CRuntimeClass* document, const CRuntimeClass* frame, const CRuntimeClass* view,
                      std::string docStrings = {});
    ~CMultiDocTemplate() override;  // closes the documents still open
    CMultiDocTemplate(const CMultiDocTemplate&) = delete;
    CMultiDocTemplate& operator=(const CMultiDocTemplate&) = delete;

    // The n-th line of the document string; FALSE when there is none.
    virtual BOOL GetDocString(std::string& out, DocStringIndex index) const;
    // TRUE when the file belongs to this kind (the base: its extension).
    virtual BOOL MatchDocType(const char* path) const;

    // A new document of the kind, added to the template; null when it cannot be made.
    virtual CDocument* CreateNewDocument();
    // A child frame with a new view of doc, inside the main window's MDI
    // area when there is one; hidden until InitialUpdateFrame.
    virtual CMDIChildWnd* CreateNewFrame(CDocument* doc);
    virtual void InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    // Makes a document's window fit the work area (the MDI area's viewport):
    // shrunk to it where larger and moved into it, so that the whole window,
    // its status panes included, shows.
    static void FitIntoArea(QWidget* frame, const QRect& area);
    // Opens a file (or, with null, a new untitled document) in a new frame.
    virtual CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE);
    virtual void SetDefaultTitle(CDocument* doc);
    void CloseAllDocuments();

    void AddDocument(CDocument* doc);
    void RemoveDocument(CDocument* doc);
    const std::vector<CDocument*>& GetDocuments() const { return m_docList; }
    UINT GetResourceIDBase() const { return m_nIDResource; }

    UINT m_nUntitledCount = 0;

protected:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::string m_strDocStrings;
    std::vector<CDocument*> m_docList;
};
