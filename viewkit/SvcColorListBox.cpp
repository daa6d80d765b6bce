/*
 * Keeps the row's background in the widget's palette: the constructor and both setters end in
 * Repaint, which rebuilds it from m_color.
 */
#include "viewkit/SvcColorListBox.h"

#include "viewkit/SvcSoftControl.h"

SvcColorListBox::SvcColorListBox(QWidget* parent) : QListWidget(parent), m_color(RGB(255, 255, 255)) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Repaint();
}

void SvcColorListBox::SetColor(COLORREF color) {
    m_color = color;
    Repaint();
}

void SvcColorListBox::EnableWindow(BOOL enable) {
    m_enabled = enable;
    setEnabled(enable != FALSE);
    Repaint();
}

// item(0) is null in an empty list, hence the count check.
QString SvcColorListBox::RowText() const { return count() ? item(0)->text() : QString(); }

void SvcColorListBox::Repaint() {
    QPalette p = palette();
    // The disabled group is left alone, so a disabled list does not show m_color.
    p.setColor(QPalette::Active, QPalette::Base, SvcColor(m_color));
    p.setColor(QPalette::Inactive, QPalette::Base, SvcColor(m_color));
    setPalette(p);
    viewport()->update();
}
