/*
 * Lays out a tree pane and a page pane over a status bar and keeps the status texts current. The
 * constructor makes empty panes only, because a virtual call there would not reach the derived
 * view; the first OnInitialUpdate has _BuildPanes fill them and starts the timer. From then on
 * each tick hands every pane's last state to OnUpdatePane and shows the answer. Size changes of
 * the page pane reach the derived view through an event filter.
 */
#include "platform/gui/TqlSplitterView.h"

#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

CALDX_IMPLEMENT_DYNAMIC(TqlSplitterView, CView)

TqlSplitterView::TqlSplitterView() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pTreePane = new QWidget(m_pSplitter);
    m_pPagePane = new QWidget(m_pSplitter);
    m_pTreePane->setMinimumWidth(120);
    m_pSplitter->addWidget(m_pTreePane);
    m_pSplitter->addWidget(m_pPagePane);
    // With stretch 0 the tree keeps its width when the window grows, and the page pane takes the
    // extra room.
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    m_pSplitter->setSizes({240, 760});
    m_pSplitter->setChildrenCollapsible(false);
    layout->addWidget(m_pSplitter, 1);
    m_pStatus = new QStatusBar(this);
    m_pStatus->setSizeGripEnabled(false);
    layout->addWidget(m_pStatus);
    m_pPagePane->installEventFilter(this);
    m_paneTimer.setInterval(kPaneRefreshMs);
    QObject::connect(&m_paneTimer, &QTimer::timeout, this, [this] { UpdatePanes(); });
}

TqlSplitterView::~TqlSplitterView() { m_paneTimer.stop(); }

void TqlSplitterView::OnActivateView(BOOL activate, CView*, CView*) {
    if (activate) setFocus(Qt::OtherFocusReason);
}

void TqlSplitterView::ShowSplitter(BOOL show) {
    m_bShowSplitter = show ? TRUE : FALSE;
    m_pTreePane->setVisible(show != FALSE);
}

void TqlSplitterView::OnInitialUpdate() {
    if (!m_built) {
        // Set before the build, so a nested OnInitialUpdate cannot build the panes twice.
        m_built = true;
        _BuildPanes();
        UpdatePanes();
        m_paneTimer.start();
    }
    CView::OnInitialUpdate();
}

void TqlSplitterView::AddStatusPane(UINT id, const std::string& initialText) {
    auto* label = new QLabel(QString::fromLatin1(initialText.c_str()), m_pStatus);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const int width = label->fontMetrics().horizontalAdvance(QString::fromLatin1(initialText.c_str()));
    label->setMinimumWidth(std::max(width, 60));
    label->setProperty("paneId", id);
    m_pStatus->addPermanentWidget(label);
    m_panes.push_back({id, label, {initialText, TRUE}});
}

void TqlSplitterView::UpdatePanes() {
    // OnUpdatePane must not call AddStatusPane, since growing m_panes would invalidate the
    // reference held here.
    for (Pane& p : m_panes) {
        PaneState state = p.state;
        OnUpdatePane(p.id, state);
        p.state = state;
        p.label->setEnabled(state.enabled != FALSE);
        const QString text = state.enabled ? QString::fromLatin1(state.text.c_str()) : QString();
        // Setting only changed text spares a repaint at every tick.
        if (p.label->text() != text) p.label->setText(text);
        // A text wider than the pane widens it, as a status bar's pane is
        // sized to what it shows.
        const int need = p.label->fontMetrics().horizontalAdvance(text) + 8;
        // Panes grow but do not shrink: a text 92 pixels wide needs 100 and widens a 60 pixel
        // pane, which then stays at 100 for shorter texts.
        if (need > p.label->minimumWidth()) p.label->setMinimumWidth(need);
    }
}

BOOL TqlSplitterView::GetPaneState(UINT id, PaneState& out) const {
    for (const Pane& p : m_panes)
        if (p.id == id) {
            // If an id was added twice, the leftmost pane answers.
            out = p.state;
            return TRUE;
        }
    return FALSE;
}

bool TqlSplitterView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pPagePane && event->type() == QEvent::Resize)
        OnPagePaneResized(m_pPagePane->width(), m_pPagePane->height());
    return CView::eventFilter(watched, event);
}
