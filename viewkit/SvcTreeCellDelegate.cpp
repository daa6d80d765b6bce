/*
 * Paints and measures the cells of the tree list. Both paths fill a style option from the model;
 * paint then lays down background, icon, text, edit marker and row frame, each over the one
 * before. sizeHint adds up the same icon and margins, so that a column of that width shows its
 * text uncut. The current column is asked of the list at each paint, because the view's selection
 * covers whole rows.
 */
#include "viewkit/SvcTreeCellDelegate.h"

#include "viewkit/SvcTreeListCtrl.h"

#include <QPainter>

#include <algorithm>
#include <QPolygon>

SvcTreeCellDelegate::SvcTreeCellDelegate(SvcTreeListCtrl& list) : QStyledItemDelegate(&list), m_list(list) {}

// At 7 pixels a character "Pressure" takes 56; a width of 50 allows 42, so two characters go, then
// a third, and "Press..." is drawn. A text that loses all its characters still shows as "...".
QString SvcTreeCellDelegate::FitText(const QString& text, int width, const QFontMetrics& metrics) {
    QString t = text;
    bool cut = false;
    while (!t.isEmpty() && metrics.horizontalAdvance(t) > width - 8) {
        t.chop(1);
        cut = true;
    }
    if (cut) {
        t.chop(1);
        t += QStringLiteral("...");
    }
    return t;
}

QSize SvcTreeCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The 8 is the margin FitText takes off, with one pixel to spare: a text of 42 pixels asks for
    // 51.
    int need = QFontMetrics(opt.font).horizontalAdvance(opt.text) + 8 + 1;
    if (!opt.icon.isNull()) need += opt.decorationSize.width() + 4;
    size.setWidth(std::max(size.width(), need));
    return size;
}

void SvcTreeCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    SvcTreeItem* item = m_list.Model().ItemOf(index);
    if (!item) return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int column = index.column();
    const bool selected = opt.state & QStyle::State_Selected;
    const bool current = selected && column == m_list.CurrentColumn();
    QRect r = opt.rect;
    painter->save();
    QVariant bg = index.data(Qt::BackgroundRole);
    if (current) painter->fillRect(r, opt.palette.highlight());
    else if (bg.isValid()) painter->fillRect(r, bg.value<QColor>());
    else painter->fillRect(r, opt.palette.base());
    if (!opt.icon.isNull()) {
        QRect ir(r.left(), r.top(), opt.decorationSize.width(), r.height());
        opt.icon.paint(painter, ir, Qt::AlignCenter);
        r.setLeft(ir.right() + 4);
    }
    painter->setFont(opt.font);
    QColor fg = current ? opt.palette.highlightedText().color()
                        : (selected ? opt.palette.text().color() : index.data(Qt::ForegroundRole).value<QColor>());
    painter->setPen(fg);
    int width = r.width();
    QString text = FitText(opt.text, width, QFontMetrics(opt.font));
    // A cell too narrow for its margins gets width 0, which makes the rectangle invalid, so no
    // text is drawn.
    QRect tr(r.left() + 2, r.top(), std::max(0, width - 4 - 2), r.height());
    if (!text.isEmpty() && tr.isValid()) painter->drawText(tr, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    const int kind = item->GetEditKind(column);
    // Moving the left edge past the icon left the right edge in place, so the marker sits in the
    // cell's corner with or without an icon.
    const int right = r.left() + width - 4, top = r.top();
    painter->setPen(QColor(255, 0, 0));
    painter->setBrush(QColor(255, 0, 0));
    if (kind == SvcTreeItem::kEdit || kind == SvcTreeItem::kIp || kind == SvcTreeItem::kByType) {
        painter->drawPolygon(QPolygon({QPoint(right - 1, top + 1), QPoint(right - 1, top + 5), QPoint(right - 5, top + 1)}));
    } else if (kind == SvcTreeItem::kList) {
        painter->drawPolygon(QPolygon({QPoint(right - 3, top + 1), QPoint(right - 1, top + 3), QPoint(right - 3, top + 3),
                                       QPoint(right - 3, top + 6), QPoint(right - 1, top + 6), QPoint(right - 3, top + 8),
                                       QPoint(right - 5, top + 6), QPoint(right - 3, top + 6), QPoint(right - 3, top + 3),
                                       QPoint(right - 5, top + 3)}));
    }
    if (selected && kind != SvcTreeItem::kNone) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(opt.palette.text().color(), 1, Qt::DotLine));
        // A one-pixel outline reaches one pixel beyond its rectangle to the right and below; the
        // adjustment keeps it inside the cell.
        painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}
