/*
 * Builds a frameless tool window that draws its own caption and moves itself. The constructor
 * stacks the caption bar above the client widget and installs the window as event filter on the
 * bar and its title, where eventFilter turns a left-button drag into moves. The close box and
 * WM_CLOSE both end in close(). ibAdjustWindowRect repeats the layout's border and caption height,
 * so the two must change together.
 */
#include "platform/gui/ItsyWnd.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kBorder = 1;
}

ItsyWnd::ItsyWnd(QWidget* owner, const std::string& caption)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), plat::Window(caption, false) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(0);
    m_caption = new QWidget(this);
    m_caption->setFixedHeight(kCaptionHeight);
    m_caption->setAutoFillBackground(true);
    m_caption->setBackgroundRole(QPalette::Highlight);
    auto* bar = new QHBoxLayout(m_caption);
    bar->setContentsMargins(3, 0, 0, 0);
    bar->setSpacing(0);
    m_title = new QLabel(QString::fromLatin1(caption.c_str()), m_caption);
    QFont small = m_title->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_title->setFont(small);
    m_title->setForegroundRole(QPalette::HighlightedText);
    bar->addWidget(m_title, 1);
    m_close = new QToolButton(m_caption);
    m_close->setText(QStringLiteral("x"));
    m_close->setFont(small);
    m_close->setAutoRaise(true);
    m_close->setFixedSize(kCaptionHeight, kCaptionHeight);
    m_close->setToolTip(QStringLiteral("Close"));
    connect(m_close, &QToolButton::clicked, this, [this] { close(); });
    bar->addWidget(m_close);
    layout->addWidget(m_caption);
    m_client = new QWidget(this);
    layout->addWidget(m_client, 1);
    m_caption->installEventFilter(this);
    // The title takes up the bar's free width, so a drag will often begin on it and not on the
    // bar.
    m_title->installEventFilter(this);
}

ItsyWnd::~ItsyWnd() = default;

void ItsyWnd::SetCaption(const std::string& caption) {
    // The text is held twice: GetCaption reads the window title, the label shows it.
    SetTitle(caption);
    m_title->setText(QString::fromLatin1(caption.c_str()));
}

std::string ItsyWnd::GetCaption() const { return Title(); }

LRESULT ItsyWnd::WindowProc(UINT msg, WPARAM, LPARAM) {
    if (msg == WM_CLOSE) close();
    return 0;
}

bool ItsyWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_caption && watched != m_title) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) break;
            m_dragging = true;
            // Keeps the grabbed point under the mouse: a press at (110, 205) in a window at (100,
            // 200) stores (10, 5), and moving to (150, 225) puts the corner at (140, 220).
            m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove:
            // Mouse moves without a left press before them go on to the base class.
            if (!m_dragging) break;
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragOffset);
            return true;
        case QEvent::MouseButtonRelease:
            // The release of any button ends the drag.
            m_dragging = false;
            return true;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void ibAdjustWindowRect(HWND, RECT* rect) {
    if (!rect) return;
    // A client rectangle of (0, 0, 100, 50) becomes (-1, -15, 101, 51): 1 for the border on each
    // side, and 14 more at the top for the caption.
    rect->left -= kBorder;
    rect->right += kBorder;
    rect->top -= kBorder + ItsyWnd::kCaptionHeight;
    rect->bottom += kBorder;
}
