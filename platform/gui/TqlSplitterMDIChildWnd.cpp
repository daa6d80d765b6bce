/*
 * Translates Qt's state changes of an MDI child frame into OnActivateView calls on its splitter
 * view. The destructor cuts the signal and then sends the last deactivation itself, so the view is
 * not told twice.
 */
#include "platform/gui/TqlSplitterMDIChildWnd.h"

#include "platform/gui/TqlSplitterView.h"

#include <QMdiArea>

CALDX_IMPLEMENT_DYNCREATE(TqlSplitterMDIChildWnd, CMDIChildWnd)

TqlSplitterMDIChildWnd::TqlSplitterMDIChildWnd() {
    resize(900, 620);
    m_stateConnection = QObject::connect(this, &QMdiSubWindow::windowStateChanged, this,
                                         [this](Qt::WindowStates before, Qt::WindowStates now) { OnStateChanged(before, now); });
}

TqlSplitterMDIChildWnd::~TqlSplitterMDIChildWnd() {
    QObject::disconnect(m_stateConnection);
    // The active frame that goes is deactivated first, while its view lives.
    const bool active = windowState().testFlag(Qt::WindowActive) || (mdiArea() && mdiArea()->activeSubWindow() == this);
    if (!active) return;
    if (auto* view = dynamic_cast<TqlSplitterView*>(GetActiveView())) view->OnActivateView(FALSE, nullptr, view);
}

void TqlSplitterMDIChildWnd::OnStateChanged(Qt::WindowStates before, Qt::WindowStates now) {
    const bool was = before.testFlag(Qt::WindowActive);
    const bool is = now.testFlag(Qt::WindowActive);
    // Maximizing or restoring changes the state too, but leaves the active bit as it was, so the
    // view hears nothing.
    if (was == is) return;
    auto* view = dynamic_cast<TqlSplitterView*>(GetActiveView());
    // A frame whose active view is missing or of another class has nobody to tell.
    if (!view) return;
    if (is) view->OnActivateView(TRUE, view, nullptr);
    else view->OnActivateView(FALSE, nullptr, view);
}
