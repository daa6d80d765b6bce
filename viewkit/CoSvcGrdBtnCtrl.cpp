/*
 * Draws a grid of button cells inside one widget and turns a press on a cell into a text drag, and
 * possibly a click. The setters change m_cells and m_labels, and a change that affects the layout
 * ends in CalcBoundingRects, which derives m_rects and the font; painting and hit testing then
 * read those results. Selection is the single pointer m_current, moved by hovering, pressing or
 * arrow keys, and LookOf picks a cell's colours from it and m_pressed. The setters for cells,
 * labels and styles fail until a window is attached, and a cell must exist before its colours or
 * drag text can be set alone.
 */
#include "viewkit/CoSvcGrdBtnCtrl.h"
#include "platform/eventloop.h"

#include "platform/gui/qtext.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QDrag>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

// The IGridButton face of the control. It holds no grid state of its own: cell, label and style
// calls go to the owning control, whose results come back unchanged.
class CoSvcGrdBtnCtrl::XGridCls final : public IGridButton {
public:
    explicit XGridCls(CoSvcGrdBtnCtrl& o) : m(o) {}
    // Asks the owner, so an interface reachable from the control is reachable from this object
    // too.
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    // The count is a constant because the control owns this object through m_xGrid. A Release
    // therefore never frees it, and a pointer to it is good only as long as the control lives.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetMode(int mode) override { return m.SetMode(mode); }
    HRESULT SetShadowStyles(int n, int s, int p) override { return m.SetShadowStyles(n, s, p); }
    HRESULT SetLabelCount(WORD count) override { return m.SetLabelCount(count); }
    HRESULT SetLabel(WORD i, const std::string& t) override { return m.SetLabel(i, t); }
    HRESULT Reserved(int, int) override { return m.IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetCellText(WORD r, WORD c, const std::string& t) override { return m.SetCellText(r, c, t); }
    HRESULT SetCellText2(WORD r, WORD c, const std::string& t) override { return m.SetCellText2(r, c, t); }
    HRESULT SetCellColors(WORD r, WORD c, COLORREF t, COLORREF f) override { return m.SetCellColors(r, c, t, f); }
    HRESULT SetCellSelectedColors(WORD r, WORD c, COLORREF t, COLORREF f) override {
        return m.SetCellSelectedColors(r, c, t, f);
    }
    HRESULT SetCellFocusColors(WORD r, WORD c, COLORREF t, COLORREF f) override {
        return m.SetCellFocusColors(r, c, t, f);
    }
    HRESULT SetCellAllColors(WORD r, WORD c, COLORREF t, COLORREF f, COLORREF st, COLORREF sf, COLORREF pt,
                             COLORREF pf) override {
        return m.SetCellAllColors(r, c, t, f, st, sf, pt, pf);
    }
    HRESULT SetCell(WORD r, WORD c, const std::string& t, const std::string& d, COLORREF tc, COLORREF f,
                    COLORREF st, COLORREF sf, COLORREF pt, COLORREF pf) override {
        return m.SetCell(r, c, t, d, tc, f, st, sf, pt, pf);
    }
    // Works without an attached window, unlike the setters above. A new handler replaces the
    // earlier one, and an empty one turns clicks off, since OnLButtonDown tests it before calling.
    HRESULT SetClickHandler(std::function<void(const std::string&)> handler) override {
        m.m_onClick = std::move(handler);
        return S_OK;
    }

private:
    CoSvcGrdBtnCtrl& m;
};

namespace {
// The default DragStarter. It returns only when the drag has ended, which OnLButtonDown relies on
// to look for a click afterwards.
void RunDrag(QWidget* source, std::unique_ptr<QMimeData> data) {
    auto* drag = new QDrag(source);  // the toolkit deletes it when the drag ends
    // The drag takes ownership of the data, hence release() rather than get(); keeping the
    // unique_ptr as owner would delete the data twice.
    drag->setMimeData(data.release());
    plat::EnteringEventLoop("a drag");
    // Runs a nested event loop, so events can change the grid or destroy the source widget before
    // this call returns.
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}
}  // namespace

// XGridCls only stores the reference here, so handing it *this before construction has finished is
// fine as long as its constructor calls nothing on it.
CoSvcGrdBtnCtrl::CoSvcGrdBtnCtrl(DragStarter startDrag)
    : m_xGrid(std::make_unique<XGridCls>(*this)), m_startDrag(startDrag ? std::move(startDrag) : RunDrag) {}

// The binding is dropped here, while virtual calls still reach this class. The destructor also has
// to stay in this file, because destroying m_xGrid needs the complete XGridCls.
CoSvcGrdBtnCtrl::~CoSvcGrdBtnCtrl() { DropBinding(); }

// Answers IID_IGridButton with the inner object and leaves other interfaces, and a null out, to
// the base class.
HRESULT CoSvcGrdBtnCtrl::QueryInterface(const GUID& iid, void** out) {
    if (out && iid == IID_IGridButton) {
        *out = static_cast<IGridButton*>(m_xGrid.get());
        return S_OK;
    }
    return SvcSoftControl::QueryInterface(iid, out);
}

IGridButton* CoSvcGrdBtnCtrl::GetGridInterface() { return m_xGrid.get(); }

// Strong focus lets a click or Tab bring the arrow keys here, and mouse tracking delivers moves
// with no button down, without which hovering would not select. Cells and labels outlive
// UnattachWindow, so a grid attached again is laid out at once.
void CoSvcGrdBtnCtrl::OnAttached() {
    Widget()->setFocusPolicy(Qt::StrongFocus);
    Widget()->setMouseTracking(true);
    CalcBoundingRects();
}

HRESULT CoSvcGrdBtnCtrl::UnattachWindow() {
    if (!IsAttached()) return E_FAIL;
    // Only the selection is forgotten; the cells, labels and colours stay for the next window.
    m_current = nullptr;
    return SvcSoftControl::UnattachWindow();
}

// The old binding goes first, while m_publisher and m_attribute still describe it. A null
// publisher or attribute 0 leaves the grid without a subscription, and the result of subscribing
// is not passed on because the grid shows no value.
HRESULT CoSvcGrdBtnCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!IsAttached()) return E_FAIL;
    DropBinding();
    m_publisher = publisher;
    HoldPublisher(publisher);
    m_attribute = attribute;
    if (publisher && attribute != 0) SubscribeTo(attribute);
    return S_OK;
}

LRESULT CoSvcGrdBtnCtrl::OnDataSourceClose(WPARAM w, LPARAM l) {
    SvcSoftControl::OnDataSourceClose(w, l);  // nothing of a closing publisher is kept
    return E_NOTIMPL;
}

HRESULT CoSvcGrdBtnCtrl::GetToolTipText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    text = "CGrdBtn";
    return E_NOTIMPL;
}

HRESULT CoSvcGrdBtnCtrl::GetWindowText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    text = plat::FromQString(Widget()->windowTitle());
    return E_NOTIMPL;
}

HRESULT CoSvcGrdBtnCtrl::HelpHitTest(DWORD* helpId, int, int) {
    if (!IsAttached()) return E_FAIL;
    if (helpId) *helpId = 0;
    return E_NOTIMPL;
}

// ---- cells and labels ----

CoSvcGrdBtnCtrl::Cell& CoSvcGrdBtnCtrl::CreateNewCell(WORD row, WORD column) {
    // Replaces whatever the slot held. Callers come here only after Find returned null, otherwise
    // m_current could be left pointing at a deleted cell.
    auto& slot = m_cells[Key(row, column)];
    slot = std::make_unique<Cell>();
    slot->row = row;
    slot->column = column;
    if (m_rowCount < row + 1) m_rowCount = static_cast<WORD>(row + 1);
    return *slot;
}

// The returned pointer stays valid while other cells are added, because the map holds each cell by
// unique_ptr. m_current depends on that.
CoSvcGrdBtnCtrl::Cell* CoSvcGrdBtnCtrl::Find(WORD row, WORD column) {
    auto it = m_cells.find(Key(row, column));
    return it == m_cells.end() ? nullptr : it->second.get();
}

const CoSvcGrdBtnCtrl::Cell* CoSvcGrdBtnCtrl::FindCell(WORD row, WORD column) const {
    auto it = m_cells.find(Key(row, column));
    return it == m_cells.end() ? nullptr : it->second.get();
}

QRect CoSvcGrdBtnCtrl::CellRect(WORD row, WORD column) const {
    auto it = m_rects.find(Key(row, column));
    return it == m_rects.end() ? QRect() : it->second;
}

HRESULT CoSvcGrdBtnCtrl::SetMode(int borderMode) {
    if (!IsAttached()) return E_FAIL;
    m_borderMode = borderMode;
    return S_OK;
}

HRESULT CoSvcGrdBtnCtrl::SetShadowStyles(int normal, int selected, int pressed) {
    if (!IsAttached()) return E_FAIL;
    m_normalStyle = normal;
    m_selectedStyle = selected;
    m_pressedStyle = pressed;
    return S_OK;
}

// The number of labels is also the number of columns: with none there is no layout, and a
// different count changes the width of the cells.
HRESULT CoSvcGrdBtnCtrl::SetLabelCount(WORD count) {
    if (!IsAttached()) return E_FAIL;
    m_labels.resize(count);
    UpdateGrid();
    return S_OK;
}

HRESULT CoSvcGrdBtnCtrl::SetLabel(WORD index, const std::string& text) {
    if (!IsAttached()) return E_FAIL;
    // A label beyond the end adds columns: index 4 on a grid of two labels makes five, and the
    // cells become narrower. The sum with 1u is unsigned int, so index 65535 does not wrap to 0.
    if (index >= m_labels.size()) m_labels.resize(index + 1u);
    m_labels[index] = text;
    UpdateGrid();
    return S_OK;
}

HRESULT CoSvcGrdBtnCtrl::SetCellText(WORD row, WORD column, const std::string& text) {
    if (!IsAttached()) return E_FAIL;
    Cell* c = Find(row, column);
    // SetCellText and SetCell create a missing cell; the setters that go through EditCell fail
    // instead.
    if (!c) c = &CreateNewCell(row, column);
    c->text = text;
    UpdateGrid();
    return S_OK;
}

// The common path of the partial setters. With update false the change is stored without a
// repaint, as for the drag text, which is never drawn, and for the selected and pressed colours,
// which appear at the next paint.
HRESULT CoSvcGrdBtnCtrl::EditCell(WORD row, WORD column, bool update, const std::function<void(Cell&)>& edit) {
    if (!IsAttached()) return E_FAIL;
    Cell* c = Find(row, column);
    if (!c) return E_FAIL;
    edit(*c);
    if (update) UpdateGrid();
    return S_OK;
}

HRESULT CoSvcGrdBtnCtrl::SetCellText2(WORD row, WORD column, const std::string& dragText) {
    return EditCell(row, column, false, [&](Cell& c) { c.dragText = dragText; });
}

HRESULT CoSvcGrdBtnCtrl::SetCellColors(WORD row, WORD column, COLORREF text, COLORREF face) {
    return EditCell(row, column, true, [&](Cell& c) {
        c.textColor = text;
        c.face = face;
    });
}

HRESULT CoSvcGrdBtnCtrl::SetCellSelectedColors(WORD row, WORD column, COLORREF text, COLORREF face) {
    return EditCell(row, column, false, [&](Cell& c) {
        c.selectedText = text;
        c.selectedFace = face;
    });
}

HRESULT CoSvcGrdBtnCtrl::SetCellFocusColors(WORD row, WORD column, COLORREF text, COLORREF face) {
    return EditCell(row, column, false, [&](Cell& c) {
        c.pressedText = text;
        c.pressedFace = face;
    });
}

HRESULT CoSvcGrdBtnCtrl::SetCellAllColors(WORD row, WORD column, COLORREF text, COLORREF face,
                                          COLORREF selectedText, COLORREF selectedFace, COLORREF pressedText,
                                          COLORREF pressedFace) {
    return EditCell(row, column, true, [&](Cell& c) {
        // Position, text and drag text are carried over and all colours replaced. The values
        // follow the declaration order of Cell; the colours share one type, so a swapped pair
        // would still compile.
        c = Cell{c.row, c.column, c.text, c.dragText, text, face, selectedText, selectedFace, pressedText, pressedFace};
    });
}

HRESULT CoSvcGrdBtnCtrl::SetCell(WORD row, WORD column, const std::string& text, const std::string& dragText,
                                 COLORREF textColor, COLORREF face, COLORREF selectedText, COLORREF selectedFace,
                                 COLORREF pressedText, COLORREF pressedFace) {
    if (!IsAttached()) return E_FAIL;
    Cell* c = Find(row, column);
    if (!c) c = &CreateNewCell(row, column);
    *c = Cell{row, column, text, dragText, textColor, face, selectedText, selectedFace, pressedText, pressedFace};
    UpdateGrid();
    return S_OK;
}

// ---- layout and drawing ----

void CoSvcGrdBtnCtrl::UpdateGrid() {
    // The layout is redone even for a text change, because the font size depends on the widest
    // text.
    CalcBoundingRects();
    if (Widget()) Widget()->update();
}

// Derives the cell rectangles and the font size from the widget's size, the number of labels and
// m_rowCount. It leaves early without a widget, rows or labels, which also keeps both divisions
// below from dividing by zero.
void CoSvcGrdBtnCtrl::CalcBoundingRects() {
    QWidget* w = Widget();
    if (!w || m_rowCount == 0 || m_labels.empty()) return;
    m_active = true;
    int columnWidth = w->width() / static_cast<int>(m_labels.size());
    for (const std::string& l : m_labels) {
        if (!l.empty()) m_labelsPresent = true;
    }
    // The label row counts once among the rows, above the cells.
    if (m_labelsPresent && !m_labelRowCounted) {
        // This method runs at every resize and many setter calls, so the flag is what stops the
        // row count from growing each time.
        ++m_rowCount;
        m_labelRowCounted = true;
    }
    // With a label row and three cell rows, a widget 300 by 100 with two labels gives cells of 150
    // by 25, and cell row 0 starts at y 25. Pixels left over by the integer division stay
    // background at the right and bottom.
    int rowHeight = w->height() / m_rowCount;
    m_rects.clear();
    for (const auto& [key, cell] : m_cells) {
        int row = cell->row + (m_labelsPresent ? 1 : 0);
        // A column at or beyond the number of labels gets a rectangle to the right of the widget,
        // so it is not seen.
        m_rects[key] = QRect(columnWidth * cell->column, rowHeight * row, columnWidth, rowHeight);
    }
    if (m_rects.empty()) return;
    // The cells are all the same size, so the first one stands for them all. A 150 by 25 cell has
    // 148 by 23 inside, and 142 by 17 when there is a border mode.
    QRect inner = m_rects.begin()->second.adjusted(1, 1, -1, -1);
    if (m_borderMode != 0) inner.adjust(3, 3, -3, -3);
    m_font = QFont(QStringLiteral("MS Sans Serif"));
    m_font.setBold(true);
    // The face is as tall as the cell's inside, and smaller only as far as
    // the widest label or cell text needs to fit across a cell.
    const auto widest = [&](int pixels) {
        QFont f = m_font;
        f.setPixelSize(pixels);
        const QFontMetrics metrics(f);
        int most = 0;
        for (const std::string& l : m_labels) most = std::max(most, metrics.horizontalAdvance(plat::ToQString(l)));
        for (const auto& [key, cell] : m_cells)
            most = std::max(most, metrics.horizontalAdvance(plat::ToQString(cell->text)));
        return most;
    };
    // At least 1, since the clamp below needs an upper bound that is not under its lower one.
    int pixels = std::max(1, inner.height());
    // Measures once at 100 pixels and scales: if the widest text takes 900 there and 142 are free,
    // the size becomes 15. Text widths do not scale exactly with the size, so the loop after it
    // steps down until the text really fits or 1 is reached.
    if (const int atReference = widest(100); atReference > 0)
        pixels = std::clamp(100 * inner.width() / atReference, 1, pixels);
    while (pixels > 1 && widest(pixels) > inner.width()) --pixels;
    m_font.setPixelSize(pixels);
    w->setFont(m_font);
    w->update();
}

// Works on each colour byte with the whole-number step 100 / percent, so 40 acts like 50. For the
// byte 192, -50 gives 192 - 96 = 96 and 50 gives 192 + 64 / 2 = 224. Zero, or a percentage beyond
// 100 either way, returns the colour unchanged.
COLORREF CoSvcGrdBtnCtrl::ChangeColor(COLORREF color, int percent) {
    if (percent == 0) return color;
    int d = 100 / percent;
    if (d == 0) return color;
    COLORREF out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int x = static_cast<int>((color >> shift) & 0xFF);
        x = percent > 0 ? x + (256 - x) / d : x + x / d;
        out |= static_cast<COLORREF>(std::clamp(x, 0, 255)) << shift;
    }
    return out;
}

CoSvcGrdBtnCtrl::Look CoSvcGrdBtnCtrl::LookOf(const Cell& cell) const {
    // Compares addresses, so the cell passed must be the grid's own; a copy of the selected cell
    // would get the normal look.
    bool selected = &cell == m_current;
    Look look{cell.textColor, cell.face, m_normalStyle};
    if (selected && m_pressed) look = Look{cell.pressedText, cell.pressedFace, m_pressedStyle};
    else if (selected) look = Look{cell.selectedText, cell.selectedFace, m_selectedStyle};
    // Border mode 0 overrides the three configured styles but keeps the state's colours.
    if (m_borderMode == 0) look.style = kFlat;
    return look;
}

void CoSvcGrdBtnCtrl::DrawCell(QPainter& p, const Cell& cell, bool) const {
    QRect r = CellRect(cell.row, cell.column);
    // A cell not laid out yet has no rectangle and is skipped.
    if (r.isNull()) return;
    Look look = LookOf(cell);
    // The face, then the border of the state: light and dark edges.
    r.adjust(1, 1, -1, -1);
    p.fillRect(r, SvcColor(look.face));
    QColor dark = SvcColor(ChangeColor(look.face, -50));
    // The second pair of lines is drawn over the first, so the top right and bottom left corners
    // take the bottomRight colour.
    auto frame = [&](QRect b, QColor topLeft, QColor bottomRight) {
        p.setPen(topLeft);
        p.drawLine(b.left(), b.bottom(), b.left(), b.top());
        p.drawLine(b.left(), b.top(), b.right(), b.top());
        p.setPen(bottomRight);
        p.drawLine(b.right(), b.top(), b.right(), b.bottom());
        p.drawLine(b.right(), b.bottom(), b.left(), b.bottom());
    };
    if (look.style == kRaised) {
        frame(r, Qt::white, Qt::black);
        QRect in = r.adjusted(1, 1, -1, -1);
        p.setPen(dark);
        p.drawLine(in.left(), in.bottom(), in.right(), in.bottom());
        p.drawLine(in.right(), in.bottom(), in.right(), in.top());
    } else if (look.style == kSunken) {
        frame(r, dark, Qt::white);
    }
    p.setPen(SvcColor(look.text));
    p.setFont(m_font);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, plat::ToQString(cell.text));
}

void CoSvcGrdBtnCtrl::Paint() {
    QWidget* w = Widget();
    QPainter p(w);
    // The whole widget is filled first, because the gaps around the cells and the division
    // remainders are not covered by DrawCell.
    p.fillRect(w->rect(), QColor(192, 192, 192));
    // The lower bound of 1 here and for the rows avoids a division by zero when the widget is
    // painted before it has labels or cells.
    int columns = std::max<int>(1, static_cast<int>(m_labels.size()));
    int rows = std::max<int>(1, m_rowCount);
    QRect label(0, 0, w->width() / columns, w->height() / rows);
    label.adjust(1, 1, -1, -1);
    p.setFont(m_font);
    p.setPen(Qt::black);
    for (size_t i = 0; i < m_labels.size(); ++i) {
        p.drawText(label.translated(static_cast<int>(i) * (w->width() / columns), 0), Qt::AlignCenter,
                   plat::ToQString(m_labels[i]));
    }
    for (const auto& [key, cell] : m_cells) DrawCell(p, *cell, cell.get() == m_current);
}

// ---- mouse, keys and focus ----

void CoSvcGrdBtnCtrl::Select(Cell* cell) {
    // Mouse moves come through here constantly, so a repaint is asked for only when the selection
    // changes.
    if (cell == m_current) return;
    m_current = cell;
    if (Widget()) Widget()->update();
}

// Selects the cell under the point. A point on the label row or in an empty place clears the
// selection.
void CoSvcGrdBtnCtrl::ProcessPoint(const QPoint& at) {
    Cell* found = nullptr;
    for (const auto& [key, rect] : m_rects) {
        if (rect.contains(at)) {
            auto it = m_cells.find(key);
            found = it == m_cells.end() ? nullptr : it->second.get();
            break;
        }
    }
    Select(found);
}

void CoSvcGrdBtnCtrl::OnLButtonDown(const QPoint& at) {
    ProcessPoint(at);
    if (!m_current) return;
    m_pressed = true;
    // Painted at once rather than queued, so that the pressed look is on screen before the drag
    // starts.
    Widget()->repaint();
    const std::string& text = m_current->dragText.empty() ? m_current->text : m_current->dragText;
    auto data = std::make_unique<QMimeData>();
    data->setText(plat::ToQString(text));
    const Cell* pressed = m_current;
    // A copy, because text refers into the cell, which may be given new contents while the drag
    // runs.
    const std::string clicked = text;
    QPointer<QWidget> widget = Widget();
    m_startDrag(Widget(), std::move(data));
    // Let go on the cell it was pressed on, the drag dropped nowhere else:
    // a click, which the grid's owner may take as the text chosen.
    if (!widget || !m_onClick || m_current != pressed) return;
    // The cursor is read again after the drag, since the press position says nothing about where
    // the button was let go.
    const QPoint released = widget->mapFromGlobal(QCursor::pos());
    // Looked up only now, as the layout may have changed during the drag.
    const auto rect = m_rects.find(Key(static_cast<WORD>(pressed->row), static_cast<WORD>(pressed->column)));
    if (rect != m_rects.end() && rect->second.contains(released) && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        m_onClick(clicked);
}

// Moves the selection with the arrow keys, but only from an existing one. Left and right step
// between columns 0 and 1; up and down pass over rows that have no cell in the column.
void CoSvcGrdBtnCtrl::OnKeyUp(int key) {
    if (!m_current) return;
    int row = m_current->row, column = m_current->column;
    Cell* next = m_current;
    switch (key) {
        case Qt::Key_Left:
            if (column == 1) next = Find(static_cast<WORD>(row), 0);
            break;
        case Qt::Key_Right:
            if (column == 0) next = Find(static_cast<WORD>(row), 1);
            break;
        case Qt::Key_Up:
            for (int r = row - 1; r >= 0; --r) {
                if (Cell* c = Find(static_cast<WORD>(r), static_cast<WORD>(column))) {
                    next = c;
                    break;
                }
            }
            break;
        case Qt::Key_Down:
            for (int r = row + 1; r <= m_rowCount - 2; ++r) {
                if (Cell* c = Find(static_cast<WORD>(r), static_cast<WORD>(column))) {
                    next = c;
                    break;
                }
            }
            break;
        default:
            break;
    }
    // A missing neighbour to the left or right gives null, and the selection then stays where it
    // is.
    if (next) Select(next);
}

bool CoSvcGrdBtnCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    if (watched != Widget()) return false;
    switch (event->type()) {
        case QEvent::Paint:
            Paint();
            return true;
        case QEvent::Resize:
            CalcBoundingRects();
            return false;
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            OnLButtonDown(e->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            m_pressed = false;
            Widget()->update();
            return true;
        case QEvent::MouseMove: {
            QWidget* active = QApplication::activeWindow();
            QWidget* parent = Widget()->parentWidget();
            // Hovering selects only while the grid is active and the active window is its parent,
            // its grandparent or its top-level window, so moving across a grid in an inactive
            // window changes nothing.
            if (m_active && active && (active == parent || (parent && active == parent->parentWidget()) ||
                                       active == Widget()->window()))
                ProcessPoint(static_cast<QMouseEvent*>(event)->position().toPoint());
            return false;
        }
        case QEvent::KeyRelease:
            OnKeyUp(static_cast<QKeyEvent*>(event)->key());
            return false;
        case QEvent::FocusIn:
            m_active = true;
            Widget()->update();
            return false;
        case QEvent::FocusOut:
            // Stops hover selection until focus returns or a new layout sets the flag again. The
            // pressed look is dropped too, as the button release may go to another widget.
            m_active = false;
            if (m_current) {
                m_pressed = false;
                Widget()->update();
            }
            return false;
        default:
            return false;
    }
}
