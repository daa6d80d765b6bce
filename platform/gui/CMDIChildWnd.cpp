#include "platform/gui/CMDIChildWnd.h"

#include "platform/gui/CDocument.h"
#include "platform/gui/CView.h"

#include <QCloseEvent>

CALDX_IMPLEMENT_DYNAMIC(CMDIChildWnd, CObject)

CMDIChildWnd::CMDIChildWnd() { setAttribute(Qt::WA_DeleteOnClose); }

CView* CMDIChildWnd::GetActiveView() const { return qobject_cast<CView*>(widget()); }

CDocument* CMDIChildWnd::GetActiveDocument() const {
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

void CMDIChildWnd::closeEvent(QCloseEvent* event) {
    CDocument* doc = GetActiveDocument();
    if (doc && doc->GetViews().size() == 1 && !doc->SaveModified()) {
        event->ignore();
        return;
    }
    if (doc && doc->GetViews().size() == 1 && doc->ClosesThroughDocument()) {
        // The document's operation still runs: the frame stays while the
        // document asks whether to cancel it, and goes with the document
        // once it closes. A user who lets the operation go on keeps the
        // window.
        event->ignore();
        doc->OnCloseDocument();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
