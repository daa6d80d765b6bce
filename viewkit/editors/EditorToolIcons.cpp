/*
 * Draws tool icons in code instead of loading images. Pictures maps a command id to a function
 * that paints on a 16 by 15 canvas; EditorToolIcon looks the id up, hands the function a fresh
 * painter and wraps the result in an icon. Related pictures share helpers such as Flag and Lens
 * and add a mark on top. The helpers leave their pen and brush set, so drawing that follows one
 * must set what it needs.
 */
#include "viewkit/editors/EditorToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <functional>
#include <map>

namespace {

using Draw = std::function<void(QPainter&)>;

// The right arrow mirrors the left one about x = 8: 13 becomes 3, 9 becomes 7 and 4 becomes 12.
void Arrow(QPainter& p, bool left) {
    QPainterPath path;
    path.moveTo(left ? 13 : 3, 12);
    path.cubicTo(left ? 13 : 3, 5, left ? 9 : 7, 4, left ? 4 : 12, 5);
    p.setPen(QPen(QColor(30, 30, 120), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setBrush(QColor(30, 30, 120));
    // The sign of d gives the direction: the left arrow has its tip at 4 - 3 = 1 and its base at
    // 5.8, the right one at 15 and 10.2.
    const double x = left ? 4 : 12, d = left ? 3 : -3;
    p.drawPolygon(QPolygonF({QPointF(x - d, 5), QPointF(x + d * 0.6, 2), QPointF(x + d * 0.6, 8)}));
}

void Lens(QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.drawLine(QPointF(9, 9), QPointF(14, 14));
}

// With the default x the pennant ends at 10, which leaves the lower right corner for a mark; the
// plain flag passes 5 to sit nearer the middle.
void Flag(QPainter& p, double x = 3) {
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(x, 2), QPointF(x, 14));
    p.setBrush(QColor(160, 160, 255));
    p.drawPolygon(QPolygonF({QPointF(x, 2), QPointF(x + 7, 4.5), QPointF(x, 7)}));
}

void Small(QPainter& p, const QColor& c, const QPolygonF& poly) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(poly);
}

void Letter(QPainter& p, const QString& text, const QColor& c) {
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, 16, 15), Qt::AlignCenter, text);
}

const std::map<UINT, Draw>& Pictures() {
    static const std::map<UINT, Draw> pictures = {
        {19312, [](QPainter& p) { Arrow(p, true); }},
        {19314, [](QPainter& p) { Arrow(p, false); }},
        {19316, [](QPainter& p) { Lens(p); }},
        {19328, [](QPainter& p) {
             Lens(p);
             Small(p, QColor(0, 128, 0), QPolygonF({QPointF(11, 1), QPointF(15, 4), QPointF(11, 7)}));
         }},
        {19320, [](QPainter& p) { Flag(p, 5); }},
        {19322, [](QPainter& p) {
             Flag(p);
             Small(p, QColor(0, 128, 0), QPolygonF({QPointF(10, 9), QPointF(15, 9), QPointF(12.5, 14)}));
         }},
        {19324, [](QPainter& p) {
             Flag(p);
             Small(p, QColor(0, 128, 0), QPolygonF({QPointF(10, 14), QPointF(15, 14), QPointF(12.5, 9)}));
         }},
        {19325, [](QPainter& p) {
             Flag(p);
             p.setPen(QPen(QColor(200, 0, 0), 1.6));
             p.drawLine(QPointF(9, 9), QPointF(14, 14));
             p.drawLine(QPointF(14, 9), QPointF(9, 14));
         }},
        {19326, [](QPainter& p) {
             p.setPen(Qt::black);
             p.setBrush(QColor(255, 0, 0));
             p.drawEllipse(QRectF(1, 4, 7, 7));
             // The leading spaces count in the centring and push the question mark to the right,
             // away from the dot.
             Letter(p, QStringLiteral("  ?"), QColor(0, 0, 160));
         }},
        {19329, [](QPainter& p) { Letter(p, QStringLiteral("IO"), QColor(0, 90, 0)); }},
        {19331, [](QPainter& p) { Letter(p, QStringLiteral("x"), QColor(120, 0, 120)); }},
        {19337, [](QPainter& p) { Letter(p, QStringLiteral("+-"), QColor(0, 0, 0)); }},
        {19261, [](QPainter& p) {
             p.setPen(QPen(Qt::black, 1.4));
             p.setBrush(Qt::NoBrush);
             // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
             // ellipse. Its ends at y = 5.5 are carried down to the body by the two lines.
             p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
             p.drawLine(QPointF(4, 5.5), QPointF(4, 7));
             p.drawLine(QPointF(12, 5.5), QPointF(12, 7));
             p.setBrush(QColor(220, 170, 0));
             p.drawRect(QRectF(2.5, 7, 11, 7));
         }},
        {19262, [](QPainter& p) { Small(p, QColor(0, 150, 0), QPolygonF({QPointF(4, 2), QPointF(13, 7.5), QPointF(4, 13)})); }},
        {19264, [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(200, 0, 0));
             p.drawRect(QRectF(3.5, 3, 9, 9));
         }},
        {19263, [](QPainter& p) {
             Small(p, QColor(0, 0, 255), QPolygonF({QPointF(3, 2), QPointF(3, 13), QPointF(12, 7.5)}));
             p.setPen(QPen(Qt::black, 1));
             p.drawLine(QPointF(14, 1), QPointF(14, 14));
         }},
        {19265, [](QPainter& p) {
             p.setPen(Qt::black);
             p.setBrush(QColor(255, 0, 0));
             p.drawEllipse(QRectF(3, 3, 9, 9));
             p.setPen(QPen(Qt::black, 1.6));
             p.drawLine(QPointF(2, 13), QPointF(14, 2));
         }},
    };
    return pictures;
}

}  // namespace

QIcon EditorToolIcon(UINT commandId) {
    auto it = Pictures().find(commandId);
    // An id without a picture gives a null icon.
    if (it == Pictures().end()) return {};
    QPixmap pm(16, 15);
    // A new pixmap starts with undefined pixels, so it is cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    it->second(p);
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(pm);
}
