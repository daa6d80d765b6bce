/*
 * Keeps a row of named tabs, paints it and turns clicks into selections. Names and references lie
 * in two parallel vectors, so one index serves both. Measuring, hit testing and painting walk the
 * tabs from the left, starting 6 pixels in and advancing by the text width plus 14, and have to
 * agree on these numbers. m_scrollOffset, which is 0 or negative, shifts the whole row.
 */
#include "viewkit/SvcSheetsWnd.h"

#include "platform/gui/qtext.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QToolButton>

// The parent must not be null: the filter installed on it here is how the strip learns of a new
// size.
SvcSheetsWnd::SvcSheetsWnd(QWidget* parent, QColor background) : QWidget(parent), m_background(background) {
    setProperty("ctrlId", kStripId);
    setFocusPolicy(Qt::ClickFocus);
    m_left = new QToolButton(this);
    m_left->setArrowType(Qt::LeftArrow);
    m_right = new QToolButton(this);
    m_right->setArrowType(Qt::RightArrow);
    connect(m_left, &QToolButton::clicked, this, [this] { Scroll(+1); });
    connect(m_right, &QToolButton::clicked, this, [this] { Scroll(-1); });
    parent->installEventFilter(this);
    Reposition();
    show();
}

SvcSheetsWnd::~SvcSheetsWnd() = default;

// Along the bottom of the parent, one scroll-bar thickness high.
void SvcSheetsWnd::Reposition() {
    QWidget* p = parentWidget();
    if (!p) return;
    int h = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    setGeometry(0, std::max(0, p->height() - h), p->width(), h);
}

void SvcSheetsWnd::resizeEvent(QResizeEvent*) {
    int h = height();
    m_font = QFont(QStringLiteral("Arial"));
    // The letters take 80 percent of the height: a strip 15 pixels high gets a 12 pixel font.
    m_font.setPixelSize(std::max(1, (8 * h) / 10));
    m_font.setWeight(QFont::Light);
    m_left->setGeometry(0, 0, h, h);
    m_right->setGeometry(h, 0, h, h);
    // The tabs begin after the two square arrows and a gap of 2 pixels, at 34 for a height of 16.
    m_sheetsRect = QRect(2 * h + 2, 0, std::max(0, width() - (2 * h + 2)), h);
    update();
}

bool SvcSheetsWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) Reposition();
    // The parent still gets its own resize event, as the base class does not consume it.
    return QWidget::eventFilter(watched, event);
}

int SvcSheetsWnd::TextWidth(int index) const {
    return QFontMetrics(m_font).horizontalAdvance(plat::ToQString(m_names[static_cast<size_t>(index)]));
}

int SvcSheetsWnd::TotalWidth() const {
    int total = 0;
    for (int i = 0; i < Count(); ++i) total += TextWidth(i) + 14;
    return total;
}

// In strip coordinates: with the tab area at 34, no scrolling and text widths 30 and 40, the
// second text starts at 34 + 6 + 44 = 84, so its rectangle starts at 80 and is 48 wide.
QRect SvcSheetsWnd::TabRect(int index) const {
    int x = m_sheetsRect.left() + m_scrollOffset + 6;
    for (int i = 0; i < index; ++i) x += TextWidth(i) + 14;
    return QRect(x - 4, 0, TextWidth(index) + 8, m_sheetsRect.height());
}

void SvcSheetsWnd::AddSheet(const std::string& name, DWORD reference) {
    m_names.push_back(name);
    m_references.push_back(reference);
    update();
}

int SvcSheetsWnd::FindSheet(DWORD reference) const {
    for (size_t i = 0; i < m_references.size(); ++i)
        if (m_references[i] == reference) return static_cast<int>(i);
    return -1;
}

void SvcSheetsWnd::RenameSheet(DWORD reference, const std::string& name) {
    int i = FindSheet(reference);
    if (i < 0) return;
    m_names[static_cast<size_t>(i)] = name;
    update();
}

void SvcSheetsWnd::RemoveSheet(DWORD reference) {
    int i = FindSheet(reference);
    if (i < 0) return;
    m_names.erase(m_names.begin() + i);
    // Both vectors lose the same index, or later names would stand beside the wrong references.
    m_references.erase(m_references.begin() + i);
    update();
}

void SvcSheetsWnd::RemoveAllSheets() {
    m_names.clear();
    m_references.clear();
    m_current = 0;
    update();
}

void SvcSheetsWnd::SelectSheet(int index) {
    if (index < 0 || index >= Count()) return;
    // Set before the sink is called, so that the sink already finds the new selection. Selecting
    // the current sheet again is reported too.
    m_current = index;
    update();
    if (m_sink) {
        int parentId = parentWidget() ? parentWidget()->property("ctrlId").toInt() : 0;
        m_sink->LeftClick(static_cast<UINT>(parentId), m_references[static_cast<size_t>(index)]);
    }
}

void SvcSheetsWnd::SelectSheetByReference(DWORD reference) {
    int i = FindSheet(reference);
    if (i < 0 || i == m_current) return;
    m_current = i;
    update();
}

int SvcSheetsWnd::SheetFromPoint(const QPoint& at) const {
    if (!m_sheetsRect.contains(at)) return -1;
    int px = at.x() - m_scrollOffset - m_sheetsRect.left();
    int c = 6;
    for (int i = 0; i < Count(); ++i) {
        int w = TextWidth(i);
        // Neighbouring ranges overlap by 6 pixels and the left tab wins there, because the first
        // match returns.
        if (c - 6 < px && px <= c + w + 14) return i;
        c += w + 14;
    }
    return -1;
}

void SvcSheetsWnd::Scroll(int direction) {
    int next = m_scrollOffset + (direction > 0 ? kScrollStep : -kScrollStep);
    // The row cannot move right of its start. With a total width of 100 the lowest offset is -96,
    // since -112 would push the whole row out.
    if (next <= 0 && -next < TotalWidth()) {
        m_scrollOffset = next;
        update();
    }
}

void SvcSheetsWnd::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        QPoint at = event->position().toPoint();
        if (m_sheetsRect.contains(at)) SelectSheet(SheetFromPoint(at));  // between tabs: nothing
    }
}

void SvcSheetsWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) Scroll(+1);
    else if (event->key() == Qt::Key_Right) Scroll(-1);
    else QWidget::keyPressEvent(event);
}

void SvcSheetsWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_background);
    if (m_sheetsRect.isEmpty()) return;
    // The clip is given in strip coordinates, so it has to come before the origin is moved to the
    // tab area.
    p.setClipRect(m_sheetsRect);
    p.translate(m_sheetsRect.topLeft());
    p.setFont(m_font);
    const int h = m_sheetsRect.height();
    auto draw = [&](int index, int left, QColor fill) {
        int right = left + TextWidth(index);
        // The slants reach 10 pixels past the text on both sides while texts are 14 apart, so
        // neighbouring tabs overlap by 6.
        QPolygon tab({QPoint(left - 10, 0), QPoint(left - 4, h - 1), QPoint(right + 4, h - 1), QPoint(right + 10, 0)});
        p.setPen(Qt::black);
        p.setBrush(fill);
        p.drawPolygon(tab);
        p.drawText(QRect(left - 4, 0, right - left + 8, h), Qt::AlignCenter,
                   plat::ToQString(m_names[static_cast<size_t>(index)]));
        return right;
    };
    int x = m_scrollOffset + 6;
    int currentLeft = 0;
    for (int i = 0; i < Count(); ++i) {
        if (i == m_current) currentLeft = x;
        int right = draw(i, x, m_background);
        x += right - x + 14;
    }
    // The current sheet on top, white, its top edge open.
    if (Count() > 0 && m_current < Count()) {
        int right = draw(m_current, currentLeft, Qt::white);
        // The white line wipes out the black top edge first; the dotted grey line then has white
        // between its dots.
        p.setPen(Qt::white);
        p.drawLine(currentLeft - 10, 0, right + 10, 0);
        p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
        p.drawLine(currentLeft - 10, 0, right + 10, 0);
    }
}
