// Draws one cell of the tree list: its background, its text cut to fit with
// "..." appended, the red marker of an editable cell in its top-right corner
// (a triangle for edit boxes and IP addresses, a double arrow for drop-down
// lists) and, in the selected row, the highlight of the current column only.
#pragma once
#include <QStyledItemDelegate>

#include <string>

class QFontMetrics;
class SvcTreeListCtrl;

class SvcTreeCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SvcTreeCellDelegate(SvcTreeListCtrl& list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Room for the whole text as paint lays it out: the icon, its gap and the
    // text's margins.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text as drawn in a cell of that width: while wider than width - 8
    // it loses its last character; when it lost any, one more goes and "..."
    // is appended.
    static QString FitText(const QString& text, int width, const QFontMetrics& metrics);

private:
    SvcTreeListCtrl& m_list;
};
