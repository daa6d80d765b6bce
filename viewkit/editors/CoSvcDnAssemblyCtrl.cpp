/*
 * Draws a block of four words with 16 cells each and passes its window's mouse, tooltip and drag
 * events to a helper that holds layout, selection and hover state. Painting only reads that state,
 * and the helper asks for repaints through a callback. A nested object offers the control as
 * IDnAssembly and forwards to it. The window must be attached before a registry or block is
 * accepted. _Initialize connects helper and drop target to the window, and _CleanUp takes this
 * apart again.
 */
#include "viewkit/editors/CoSvcDnAssemblyCtrl.h"

#include "corelib/IKor3Variables.h"
#include "viewkit/SvcDragFormats.h"
#include "viewkit/editors/SvcDnBlockDropTarget.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

// Lives exactly as long as the control that owns it. AddRef and Release therefore count nothing,
// and a pointer to it must not be used after the control is gone.
class CoSvcDnAssemblyCtrl::XDnAssemblyCls final : public IDnAssembly {
public:
    explicit XDnAssemblyCls(CoSvcDnAssemblyCtrl& o) : m(o) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetRegistry(IRegistry* r) override { return m.SetRegistry(r); }
    HRESULT SetBlockData(DnAssemblyBlock* b) override { return m.SetBlockData(b); }

private:
    CoSvcDnAssemblyCtrl& m;
};


CoSvcDnAssemblyCtrl::CoSvcDnAssemblyCtrl()
    : m_xDnAssembly(std::make_unique<XDnAssemblyCls>(*this)), m_background(QApplication::palette().color(QPalette::Button)) {
    m_helper.SetInvalidate([this](const QRect& r) {
        // The window is looked up on each call, so a request that comes without one does nothing.
        if (QWidget* w = GetWindow()) w->update(r);
    });
}

CoSvcDnAssemblyCtrl::~CoSvcDnAssemblyCtrl() {
    // Inside a destructor the call reaches this class's own UnattachWindow, while the helper and
    // drop target still exist.
    if (m_attached) UnattachWindow();
}

IDnAssembly* CoSvcDnAssemblyCtrl::GetDnAssemblyInterface() { return m_xDnAssembly.get(); }

HRESULT CoSvcDnAssemblyCtrl::QueryInterface(const GUID& iid, void** out) {
    // Other interfaces, and a null out pointer, are left to the base class. No reference is added,
    // since the nested object does not count them.
    if (out && iid == IID_IDnAssembly) {
        *out = static_cast<IDnAssembly*>(m_xDnAssembly.get());
        return S_OK;
    }
    return SvcSoftControl::QueryInterface(iid, out);
}

HRESULT CoSvcDnAssemblyCtrl::_Initialize() {
    QWidget* w = GetWindow();
    if (!w) return E_FAIL;
    QFontMetrics fm(w->font());
    m_helper.SetHasWindow(true);
    m_helper.SetNotification(Notification(), ControlId());
    // The width of the sample text, with its trailing space, sets aside room for the row labels in
    // the window's font.
    m_helper.Layout(w->rect(), fm.horizontalAdvance(QStringLiteral("Word 0 ")), fm.height());
    m_dropTarget = std::make_unique<SvcDnBlockDropTarget>(*this);
    w->installEventFilter(m_dropTarget.get());
    w->setAcceptDrops(true);
    // Without tracking, Qt sends mouse moves only while a button is down, and the hover frame
    // could not follow the mouse.
    w->setMouseTracking(true);
    return S_OK;
}

void CoSvcDnAssemblyCtrl::_CleanUp() {
    ReleaseVariables();
    // SetRegistry gave the helper this pointer, so it is taken back together with the release of
    // the variables.
    m_helper.SetVariables(nullptr);
    m_helper.SetHasWindow(false);
    if (QWidget* w = GetWindow()) {
        if (m_dropTarget) w->removeEventFilter(m_dropTarget.get());
        w->setAcceptDrops(false);
    }
    m_dropTarget.reset();
    // The base class detaches last, because the steps above still need the window.
    SvcSoftControl::UnattachWindow();
}

HRESULT CoSvcDnAssemblyCtrl::UnattachWindow() {
    if (!m_attached) return E_FAIL;
    _CleanUp();
    m_helper.SetNotification(nullptr, 0);
    return S_OK;
}

HRESULT CoSvcDnAssemblyCtrl::SetRegistry(IRegistry* registry) {
    if (!m_attached) return E_FAIL;
    KeepRegistry(registry);
    m_helper.SetVariables(Variables());
    m_helper.SetNotification(Notification(), ControlId());
    return S_OK;
}

HRESULT CoSvcDnAssemblyCtrl::SetBlockData(DnAssemblyBlock* block) {
    if (!m_attached) return E_FAIL;
    // Font and window size may have changed since _Initialize, so the layout is measured again
    // before the block is set.
    if (QWidget* w = GetWindow()) {
        QFontMetrics fm(w->font());
        m_helper.Layout(w->rect(), fm.horizontalAdvance(QStringLiteral("Word 0 ")), fm.height());
    }
    m_helper.SetNotification(Notification(), ControlId());
    m_helper.SetBlockData(block);
    return S_OK;
}

// Returns 0 for no data, for a drag from another document and for a drag without a handle. Both
// callers treat 0 as a refusal.
int CoSvcDnAssemblyCtrl::HandleOf(const QMimeData* data) const {
    if (!data || !SvcIsDragOfDocument(*data, Document())) return 0;
    return static_cast<int>(SvcDragValue(*data, kSvcFormatHandle).value_or(0));
}

BOOL CoSvcDnAssemblyCtrl::TestDrag(const QMimeData* data, QPoint point) {
    const int handle = HandleOf(data);
    if (!handle) {
        m_helper.TestDrag(0, QPoint(-1, -1));  // clears the accepted flag
        return FALSE;
    }
    return m_helper.TestDrag(handle, point);
}

BOOL CoSvcDnAssemblyCtrl::DropDrag(const QMimeData* data, QPoint point) {
    // The notification target is handed over again before calls that may report to it, here as
    // well as on mouse presses and releases.
    m_helper.SetNotification(Notification(), ControlId());
    const int handle = HandleOf(data);
    if (!handle) {
        m_helper.TestDrag(0, QPoint(-1, -1));
        return FALSE;
    }
    return m_helper.DropDrag(data, handle, point);
}

// True means the event is used up. Resize returns false so that the widget still handles it, as do
// buttons other than the left one.
bool CoSvcDnAssemblyCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    QWidget* w = GetWindow();
    if (!w || watched != w) return false;
    switch (event->type()) {
        case QEvent::Paint: Paint(); return true;
        case QEvent::Resize: w->update(); return false;
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            w->setCursor(m_helper.OnMouseMove(e->position().toPoint()));
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            m_helper.SetNotification(Notification(), ControlId());
            m_helper.OnLButtonDown(e->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            m_helper.SetNotification(Notification(), ControlId());
            m_helper.OnLButtonUp(e->position().toPoint());
            return true;
        }
        case QEvent::ToolTip: {
            auto* e = static_cast<QHelpEvent*>(event);
            int word = 0, cell = 0;
            std::string tip;
            if (m_helper.HitTest(e->pos(), word, cell)) tip = OnToolTipNeedText(DnAssemblyCtrlHelper::ToolId(word, cell));
            if (tip.empty()) QToolTip::hideText();
            else QToolTip::showText(e->globalPos(), QString::fromLatin1(tip.c_str()), w, m_helper.CellRect(word, cell));
            return true;
        }
        default: return false;
    }
}

void CoSvcDnAssemblyCtrl::Paint() {
    QWidget* w = GetWindow();
    QPainter p(w);
    const DnAssemblyCtrlHelper& h = m_helper;
    // The margin of 4 pixels also covers the three frames that selection and hover draw outside
    // their rectangles, so old ones are wiped.
    p.fillRect(h.FrameRect().adjusted(-4, -4, 4, 4), m_background);
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::TransparentMode);
    const QRect header = h.HeaderRect();
    p.drawText(header, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("15"));
    p.drawText(header, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Bit"));
    p.drawText(header, Qt::AlignRight | Qt::AlignTop, QStringLiteral("0"));
    // A 1-pixel frame just inside a rectangle whose right and bottom edges lie outside it.
    auto frame = [&p](const QRect& r, COLORREF c) {
        p.setPen(SvcColor(c));
        p.setBrush(Qt::NoBrush);
        // With a 1-pixel pen, drawRect paints one pixel more than the rectangle's width and
        // height. A cell 10 pixels wide is passed as 9 and fills exactly 10.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };
    if (const DnAssemblyBlock* block = h.Block()) {
        for (int i = 0; i < 4; ++i) {
            p.setPen(Qt::black);
            p.drawText(h.LabelRect(i), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Word%1").arg(i));
            const DnAssemblyWord& word = block->words[i];
            // Only a word used as bits has a color for each cell. The 16- and 32-bit kinds fill
            // the whole word with one color, which relies on their enumerators being consecutive.
            // Other kinds stay white.
            if (word.kind == kDnWordBits) {
                for (int c = 0; c < 16; ++c)
                    p.fillRect(h.CellRect(i, c), SvcColor(word.cells[c].inUse ? h.CellColor(i, c) : DnAssemblyCtrlHelper::kWhite));
            } else if (word.kind >= kDnWord16 && word.kind <= kDnWord32Second) {
                p.fillRect(h.WordRect(i), SvcColor(h.WordColor(i)));
            } else {
                p.fillRect(h.WordRect(i), Qt::white);
            }
            // The grid lines come after the fills, which would otherwise paint over them.
            for (int c = 0; c < 16; ++c) frame(h.CellRect(i, c), DnAssemblyCtrlHelper::kGrey);
        }
    }
    if (!h.SelectionRect().isEmpty())
        for (int k = 1; k <= 3; ++k) frame(h.SelectionRect().adjusted(-k, -k, k, k), DnAssemblyCtrlHelper::kSelection);
    if (!h.HoverRect().isEmpty()) {
        // The selection's frames reach 3 pixels into the cells beside it. When the mouse is over
        // such a neighbor, its cell is filled again first, so that the grey hover frames surround
        // a clean cell.
        const int hw = h.HoverWord(), hc = h.HoverCell();
        if (h.Block() && hw == h.SelectedWord() && hw != DnAssemblyCtrlHelper::kNone &&
            (hc == h.SelectedCell() - 1 || hc == h.SelectedCell() + 1)) {
            const DnAssemblyCell& cell = h.Block()->words[hw].cells[hc];
            p.fillRect(h.CellRect(hw, hc), SvcColor(cell.inUse ? h.CellColor(hw, hc) : DnAssemblyCtrlHelper::kWhite));
        }
        for (int k = 1; k <= 3; ++k) frame(h.HoverRect().adjusted(-k, -k, k, k), DnAssemblyCtrlHelper::kGrey);
    }
}
