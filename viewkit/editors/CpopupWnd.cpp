/*
 * Builds, measures and paints a frameless tooltip-type window. ShowAt takes the size from
 * SizeForText, and paintEvent draws the same text in the same font, so text and font have to be
 * set before ShowAt.
 */
#include "viewkit/editors/CpopupWnd.h"

#include "platform/gui/qtext.h"

#include <QFontMetrics>
#include <QPainter>

CpopupWnd::CpopupWnd(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt skips clearing the background with this set, so paintEvent has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

QSize CpopupWnd::SizeForText() const {
    const QFontMetrics fm(m_font);
    const QRect text = m_text.empty() ? QRect() : fm.boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop,
                                                                   plat::ToQString(m_text));
    const QRect one = fm.boundingRect(QStringLiteral("1"));
    return QSize(text.width() + one.width(), text.height() + one.height() / 4);
}

bool CpopupWnd::ShowAt(const QPoint& screenPoint) {
    setFont(m_font);
    const QSize size = SizeForText();
    setGeometry(QRect(screenPoint, size));
    show();
    return isVisible();
}

void CpopupWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::black);
    // drawRect reaches one pixel past the given width and height, hence the -1.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(inner, m_background);
    p.setFont(m_font);
    p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, plat::ToQString(m_text));
}
