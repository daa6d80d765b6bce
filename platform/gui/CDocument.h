// The document of the document/view framework: a file's contents with a
// title, a path, a modified flag and the views that show it. A document is
// created by its template, lives while a view shows it (auto-delete) and is
// read and written through Serialize on an archive.
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

#include <string>
#include <vector>

class CView;
class CMultiDocTemplate;

// A class that the framework creates by its runtime class.
#define CALDX_DECLARE_DYNCREATE(cls) \
    CALDX_DECLARE_DYNAMIC(cls)       \
    static CObject* CreateObject();
#define CALDX_IMPLEMENT_DYNCREATE(cls, base)     \
    CObject* cls::CreateObject() { return new cls; } \
    const CRuntimeClass cls::class##cls = {#cls, 0xFFFF, &cls::CreateObject, &base::class##base};

class CDocument : public CObject {
    CALDX_DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // A fresh, untitled document; FALSE stops its creation.
    virtual BOOL OnNewDocument();
    // Reads the file through Serialize; FALSE (after a message box) when it
    // cannot be read. The previous contents are gone either way.
    virtual BOOL OnOpenDocument(const char* path);
    // Writes through Serialize, all or nothing; FALSE when it cannot be written.
    virtual BOOL OnSaveDocument(const char* path);
    // Closes every frame that shows the document, then deletes it when it
    // deletes itself with its last view.
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    // Asked before a frame closes; TRUE lets it close.
    virtual BOOL SaveModified() { return TRUE; }
    // TRUE while the document has agreed to close but waits for an
    // operation of its own to end first.
    virtual BOOL IsClosePending() const { return FALSE; }
    // TRUE while an operation of the document runs behind its window (a
    // transfer): closing its last frame then goes through OnCloseDocument,
    // which decides whether and when the frames go.
    virtual BOOL ClosesThroughDocument() const { return FALSE; }

    const std::string& GetTitle() const { return m_strTitle; }
    // Also the title of the frames showing the document.
    virtual void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const std::string& path, BOOL addToMRU = TRUE);
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    void UpdateAllViews(CView* sender, LPARAM hint = 0);
    CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    BOOL m_bAutoDelete = TRUE;

private:
    friend class CMultiDocTemplate;
    std::string m_strTitle;
    std::string m_strPathName;
    BOOL m_bModified = FALSE;
    bool m_bClosing = false;
    std::vector<CView*> m_views;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
};
