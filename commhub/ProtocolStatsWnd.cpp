/*
 * Paints the lines supplied by a callback: every paint event calls Lines() afresh, so no text is
 * cached here and an empty callback gives a blank window.
 */
#include "commhub/ProtocolStatsWnd.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

ProtocolStatsWnd::ProtocolStatsWnd(LineSource lines) : m_lines(std::move(lines)) {
    setWindowTitle("Protocol");
    setGeometry(0, 200, 200, 300);
    QFont font("MS Sans Serif");
    font.setPixelSize(8);
    setFont(font);
}

void ProtocolStatsWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    int y = 5;
    for (const std::string& line : Lines()) {
        // drawText takes the baseline, not the top, so the ascent is added to y.
        painter.drawText(5, y + metrics.ascent(), QString::fromStdString(line));
        y += metrics.height();
    }
}
