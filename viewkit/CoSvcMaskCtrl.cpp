/*
 * Keeps a 32-bit value that the user edits by dragging over a row of cells. SetupRectangles fixes
 * the layout when the control is attached, and both Paint and CellFromPoint use those rectangles,
 * so the cells drawn are the cells hit. Mouse events toggle bits in m_value alone, and
 * UpdateRegistry sends the result to the publisher on release. UpdateControl goes the other way:
 * it replaces m_value with the published value on an update, on a change notification, or when the
 * control is enabled or shown.
 */
#include "viewkit/CoSvcMaskCtrl.h"

#include "platform/gui/qtext.h"
#include "registry/AttributeIds.h"
#include "viewkit/VariantAs.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

CoSvcMaskCtrl::CoSvcMaskCtrl() {
    m_font = QFont(QStringLiteral("MS Sans Serif"));
    // A pixel size must be above zero, hence the lower bound of 1 for a very small application
    // font.
    m_font.setPixelSize(std::max(1, QFontMetrics(QApplication::font()).height() - 2));
}

CoSvcMaskCtrl::~CoSvcMaskCtrl() { DropBinding(); }

HRESULT CoSvcMaskCtrl::AttachControl(QWidget* parent, int id) {
    if (IsAttached()) return E_FAIL;
    HRESULT hr = SvcSoftControl::AttachControl(parent, id);
    if (SUCCEEDED(hr)) {
        Widget()->setMouseTracking(false);
        SetupRectangles();
    }
    return hr;
}

// A dialog's mask gets the same layout as a page's.
HRESULT CoSvcMaskCtrl::AttachControl(QDialog* parent, int id) {
    return AttachControl(static_cast<QWidget*>(parent), id);
}

HRESULT CoSvcMaskCtrl::UnattachWindow() {
    if (!IsAttached()) return E_FAIL;
    // Ends a drag in progress; otherwise the control would still count as dragging when it is
    // attached again.
    m_dragging = false;
    return SvcSoftControl::UnattachWindow();
}

// Only records the binding. The published value is not read here but when UpdateControl next runs.
HRESULT CoSvcMaskCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!IsAttached()) return E_FAIL;
    DropBinding();
    m_sourceFailed = FALSE;
    m_publisher = publisher;
    HoldPublisher(publisher);
    m_attribute = attribute;  // the mask reads and writes the value whatever it is bound to
    return S_OK;
}

HRESULT CoSvcMaskCtrl::Update() {
    if (!IsAttached()) return E_FAIL;
    UpdateControl();
    return S_OK;
}

HRESULT CoSvcMaskCtrl::SetValue(short value) {
    if (!IsAttached()) return E_FAIL;
    // The sign is extended, so -1 becomes 0xFFFFFFFF and sets all 32 bits, not just the low 16.
    m_value = static_cast<uint32_t>(static_cast<int32_t>(value));
    Repaint();
    return S_OK;
}

HRESULT CoSvcMaskCtrl::SetValue(LONG value) {
    if (!IsAttached()) return E_FAIL;
    m_value = static_cast<uint32_t>(value);
    Repaint();
    return S_OK;
}

HRESULT CoSvcMaskCtrl::SetValue(double value) {
    if (!IsAttached()) return E_FAIL;
    // Beyond the 64-bit range the conversion is undefined: hold it at the ends.
    double t = std::trunc(value);
    // NaN gives 0. Other values lose their fraction and keep the low 32 bits: 4294967297.0 gives 1
    // and -1.5 gives 0xFFFFFFFF. At the ends, 1e19 gives 0xFFFFFFFF and -1e19 gives 0.
    int64_t whole = !(t == t) ? 0 : t >= 9.2e18 ? INT64_MAX : t <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(t);
    m_value = static_cast<uint32_t>(static_cast<uint64_t>(whole) & 0xFFFFFFFFu);
    Repaint();
    return S_OK;
}

HRESULT CoSvcMaskCtrl::SetValue(const char* text) {
    if (!IsAttached()) return E_FAIL;
    m_title = text ? text : "";
    Repaint();
    return S_OK;
}

HRESULT CoSvcMaskCtrl::EnableWindow(BOOL enable) {
    if (!IsAttached()) return E_FAIL;
    Widget()->setEnabled(enable != FALSE);
    // Must follow setEnabled, because UpdateControl does nothing on a disabled widget.
    if (enable) UpdateControl();
    return S_OK;
}

HRESULT CoSvcMaskCtrl::ShowWindow(BOOL show) {
    if (!IsAttached()) return E_FAIL;
    // Only the value 1 counts as a request to show.
    ShowWithItsLabel(Widget(), show == 1);
    if (show == 1) UpdateControl();
    return S_OK;
}

HRESULT CoSvcMaskCtrl::GetToolTipText(std::string& text) {
    if (!IsAttached() || !GetPublisher()) return E_FAIL;
    TqlVariant v;
    // A help text that cannot be read is not a failure: the caller gets an empty text and S_OK.
    text = SUCCEEDED(Read(ATTR_HelpString, v)) ? v.GetText() : std::string();
    return S_OK;
}

// "All changed" (0) is a reason to read again, like a change of the value.
LRESULT CoSvcMaskCtrl::OnDataSourceAttributeChange(WPARAM, LPARAM) {
    if (!GetPublisher()) return E_FAIL;
    // The failure mark and the disabled state are lifted before reading, since UpdateControl
    // returns early on either.
    if (m_sourceFailed) {
        m_sourceFailed = FALSE;
        Widget()->setEnabled(true);
    }
    UpdateControl();
    return 0;
}

void CoSvcMaskCtrl::Repaint() {
    if (Widget()) Widget()->update();
}

void CoSvcMaskCtrl::SetupRectangles() {
    QFontMetrics fm(m_font);
    int tw = fm.horizontalAdvance(plat::ToQString(m_title));
    int th = fm.height();
    m_frame = QRect(QPoint(8, 8), QPoint(tw + 264, 2 * th + 16));
    m_header = QRect(QPoint(tw + 8, 8), QPoint(tw + 264, th + 8));
    m_titleRect = QRect(QPoint(8, th + 8), QPoint(tw + 8, 2 * th + 8));
    // A QRect made from two points includes both corners, so a cell is 10 pixels wide while cells
    // start 8 apart, and neighbours overlap by 2. With a title 40 pixels wide, cell 0 covers x 48
    // to 57 and cell 1 covers 56 to 65.
    for (int i = 0; i < 32; ++i) {
        m_cells[static_cast<size_t>(i)] = QRect(QPoint(tw + 8 + 8 * i, th + 8), QPoint(tw + 17 + 8 * i, 2 * th + 8));
    }
    m_decimal = QRect(QPoint(tw + 273, th + 8), QPoint(tw + 273 + fm.horizontalAdvance("4294967295"), 2 * th + 8));
    int hexLeft = m_decimal.right() + 8;
    m_hex = QRect(QPoint(hexLeft, th + 8), QPoint(hexLeft + fm.horizontalAdvance("0xBBBBBBBBX"), 2 * th + 8));
    Repaint();
}

// Where two cells overlap, the lower index wins: with a title 40 pixels wide, x 56 belongs to cell
// 0, which is bit 31. The frame test comes first and cuts off the last pixel column of cell 31.
int CoSvcMaskCtrl::CellFromPoint(const QPoint& at) const {
    if (!m_frame.contains(at)) return kNoCell;
    for (int i = 0; i < 32; ++i)
        if (m_cells[static_cast<size_t>(i)].contains(at)) return i;
    return kNoCell;
}

// Toggles on entering a cell, not on each move within it. Within one drag, from value 0, entering
// cell 31 gives 1, moving on to cell 30 gives 3, and going back to cell 31 gives 2. Passing over a
// point on no cell resets m_lastCell, so coming back to the same cell toggles it again.
void CoSvcMaskCtrl::ToggleData(const QPoint& at) {
    if (!m_dragging) {
        m_lastCell = kNoCell;
        return;
    }
    int cell = CellFromPoint(at);
    if (cell != kNoCell && cell != m_lastCell) {
        m_value ^= 1u << (31 - cell);
        Repaint();
    }
    m_lastCell = cell;
}

BOOL CoSvcMaskCtrl::UpdateRegistry() {
    QWidget* w = Widget();
    // A disabled widget, or one whose ctrlStyle property has bit 0x800 set, writes nothing.
    if (!w || !GetPublisher() || !w->isEnabled() || (w->property("ctrlStyle").toUInt() & 0x800)) return FALSE;
    TqlVariant type;
    if (Read(ATTR_AtomicDataType, type) != S_OK || VariantAs<long>(type).value_or(-1) != 4) return FALSE;
    TqlVariant value(static_cast<unsigned long>(m_value));
    if (SUCCEEDED(Write(ATTR_cvxValue, value))) return TRUE;
    // A refused write leaves the user's bits in m_value and brings the focus back to the mask.
    if (QApplication::focusWidget() != w) w->setFocus(Qt::OtherFocusReason);
    return FALSE;
}

// Returns TRUE once the widget is enabled and the source has not failed, even if the type is not 4
// or the value cannot be read. In those cases m_value stays as it was.
BOOL CoSvcMaskCtrl::UpdateControl() {
    QWidget* w = Widget();
    if (!w || !w->isEnabled() || m_sourceFailed) return FALSE;
    TqlVariant type;
    Read(ATTR_AtomicDataType, type);
    if (VariantAs<long>(type).value_or(-1) == 4) {
        TqlVariant v;
        if (SUCCEEDED(Read(ATTR_cvxValue, v))) m_value = static_cast<uint32_t>(VariantSaturated<unsigned long>(v));
        Repaint();
    }
    return TRUE;
}

void CoSvcMaskCtrl::Paint() {
    QWidget* w = Widget();
    QPainter p(w);
    p.setFont(m_font);
    QColor face = QApplication::palette().color(QPalette::Button);
    p.fillRect(m_frame.adjusted(-4, -4, 4, 4), face);
    p.setPen(Qt::black);
    p.drawText(m_header, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("31"));
    p.drawText(m_header, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    p.drawText(m_header, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Bit"));
    p.fillRect(m_decimal, face);
    p.drawText(m_decimal, Qt::AlignRight | Qt::AlignVCenter, plat::ToQString(SvcFormat("%u", m_value)));
    p.fillRect(m_hex, face);
    // Neither number is padded: a value of 10 shows as 10 and 0xA.
    p.drawText(m_hex, Qt::AlignRight | Qt::AlignVCenter, plat::ToQString(SvcFormat("0x%X", m_value)));
    p.save();
    // Clipping keeps the title out of the cells, which start at its right edge.
    p.setClipRect(m_titleRect);
    p.drawText(m_titleRect, Qt::AlignLeft | Qt::AlignTop, plat::ToQString(m_title));
    p.restore();
    // Cells are drawn from left to right, each covering the strip it shares with the one before.
    // The grey pen is set again for each cell because the group line below changes it to black.
    for (int i = 0; i < 32; ++i) {
        QRect c = m_cells[static_cast<size_t>(i)];
        bool set = (m_value >> (31 - i)) & 1u;
        p.fillRect(c, set ? QColor(0, 0, 255) : QColor(255, 255, 255));
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(c.adjusted(0, 0, -1, -1));
        // A black line at every fourth cell groups the bits by hexadecimal digit.
        if (i % 4 == 0) {
            p.setPen(Qt::black);
            p.drawLine(c.topLeft(), c.bottomLeft());
        }
    }
}

bool CoSvcMaskCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    if (watched != Widget()) return false;
    switch (event->type()) {
        case QEvent::Paint:
            Paint();
            return true;
        case QEvent::MouseButtonPress:
            // Other buttons are left unhandled, so they neither start nor end a drag.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            // The pressed widget gets every mouse event until the release,
            // wherever it happens: a drag always ends.
            m_dragging = true;
            // The drag flag must already be set here, or ToggleData would ignore the press.
            ToggleData(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseMove:
            ToggleData(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            std::unique_lock<std::mutex> lock(m_writeLock, std::try_to_lock);
            if (lock.owns_lock()) UpdateRegistry();
            m_dragging = false;
            Repaint();
            return true;
        }
        default:
            return false;
    }
}
