/*
 * Gives a document's view its default behaviour: the first update passes through OnUpdate, which
 * repaints, and destruction takes the view off its document.
 */
#include "platform/gui/CView.h"

#include "platform/gui/CDocument.h"
#include "platform/gui/CMDIChildWnd.h"

CALDX_IMPLEMENT_DYNAMIC(CView, CObject)

CView::CView() = default;

CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
}

// The nearest enclosing one; null outside a child frame.
CMDIChildWnd* CView::GetParentFrame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = qobject_cast<CMDIChildWnd*>(w)) return f;
    return nullptr;
}

void CView::OnUpdate(CView*, LPARAM) { update(); }

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0); }

LRESULT CView::WindowProc(UINT, WPARAM, LPARAM) { return 0; }
