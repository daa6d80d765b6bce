// A view of a document: a widget inside a child frame, and a window that
// receives the program's registered messages.
#pragma once
#include "platform/archive.h"
#include "platform/winmsg.h"

#include <QWidget>

class CCmdUI;
class CDocument;
class CMDIChildWnd;

class CView : public QWidget, public CObject, public plat::Window {
    Q_OBJECT
    CALDX_DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;  // leaves its document, which may close with its last view

    CDocument* GetDocument() const { return m_pDocument; }
    CMDIChildWnd* GetParentFrame() const;

    // The document changed (hint says how); the base repaints.
    virtual void OnUpdate(CView* sender, LPARAM hint);
    // Once, after the frame is built: the base calls OnUpdate(nullptr, 0).
    virtual void OnInitialUpdate();
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The view's command map: ui null runs the command, else answers its
    // update request. FALSE when the view has no handler for the id.
    virtual BOOL OnCmdMsg(UINT, CCmdUI*) { return FALSE; }

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
