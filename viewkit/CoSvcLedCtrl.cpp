/*
 * Draws a round lamp and derives its colour from a state, an enabled flag and a blink phase. The
 * state comes either from a bound attribute, read by _Update, or from a page through the ILed
 * adapter, which forwards to the control. A change stores its field and asks for a repaint, and
 * the paint event then works out the colour. The setters reached through ILed fail until the
 * control is attached.
 */
#include "viewkit/CoSvcLedCtrl.h"
#include "viewkit/VariantAs.h"

#include "registry/AttributeIds.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPalette>

class CoSvcLedCtrl::XLedCls final : public ILed {
public:
    explicit XLedCls(CoSvcLedCtrl& o) : m(o) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    // The adapter lives exactly as long as the control that owns it. AddRef and Release count
    // nothing, so holding a reference does not keep it alive.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetState(BOOL s) override { return m.SetState(s); }
    HRESULT SetOnColor(COLORREF c) override { return m.SetOnColor(c); }
    HRESULT SetOffColor(COLORREF c) override { return m.SetOffColor(c); }
    HRESULT SetBlink(BOOL b, UINT p) override { return m.SetBlink(b, p); }
    HRESULT SetBackColor(COLORREF c) override { return m.SetBackColor(c); }

private:
    CoSvcLedCtrl& m;
};

namespace {
COLORREF ButtonFace() {
    QColor c = QApplication::palette().color(QPalette::Button);
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}
}  // namespace

CoSvcLedCtrl::CoSvcLedCtrl()
    : m_xLed(std::make_unique<XLedCls>(*this)),
      m_onColor(RGB(0, 255, 0)),
      m_offColor(RGB(192, 192, 192)),
      m_backColor(ButtonFace()) {
    connect(&m_blinkTimer, &QTimer::timeout, this, &CoSvcLedCtrl::OnBlink);
}

CoSvcLedCtrl::~CoSvcLedCtrl() { DropBinding(); }

ILed* CoSvcLedCtrl::GetLedInterface() { return m_xLed.get(); }

HRESULT CoSvcLedCtrl::QueryInterface(const GUID& iid, void** out) {
    // A null out falls through to the base class, as does any other interface id.
    if (out && iid == IID_ILed) {
        *out = static_cast<ILed*>(m_xLed.get());
        return S_OK;
    }
    return SvcSoftControl::QueryInterface(iid, out);
}

// While blinking, the phase alone decides, so a lamp with state 0 or a disabled one still flashes.
// Otherwise both values must be exactly 1: a state of 2 is drawn in the off colour.
bool CoSvcLedCtrl::IsLit() const {
    if (m_blinking) return m_blinkPhase;
    return m_state == 1 && m_enabled == 1;
}

void CoSvcLedCtrl::Repaint() {
    if (Widget()) Widget()->update();
}

void CoSvcLedCtrl::OnBlink() {
    m_blinkPhase = !m_blinkPhase;
    Repaint();
}

HRESULT CoSvcLedCtrl::SetState(BOOL state) {
    if (!m_attached) return E_FAIL;
    m_state = state;
    Repaint();
    return S_OK;
}

HRESULT CoSvcLedCtrl::SetOnColor(COLORREF color) {
    if (!m_attached) return E_FAIL;
    m_onColor = color;
    Repaint();
    return S_OK;
}

HRESULT CoSvcLedCtrl::SetOffColor(COLORREF color) {
    if (!m_attached) return E_FAIL;
    m_offColor = color;
    Repaint();
    return S_OK;
}

HRESULT CoSvcLedCtrl::SetBlink(BOOL blink, UINT periodMs) {
    if (!m_attached) return E_FAIL;
    m_blinking = blink;
    m_blinkPeriod = periodMs;
    // The timer restarts with the new period whichever way blink is set. With blinking off, its
    // ticks flip a phase that IsLit ignores.
    m_blinkTimer.start(static_cast<int>(periodMs));
    Repaint();
    return S_OK;
}

HRESULT CoSvcLedCtrl::SetBackColor(COLORREF color) {
    if (!m_attached) return E_FAIL;
    m_backColor = color;
    Repaint();
    return S_OK;
}

HRESULT CoSvcLedCtrl::AttachControl(QWidget* parent, int id) {
    HRESULT hr = SvcSoftControl::AttachControl(parent, id);
    if (SUCCEEDED(hr)) m_blinkTimer.start(static_cast<int>(m_blinkPeriod));
    return hr;
}

// The dialog form starts no blink timer until SetBlink.
HRESULT CoSvcLedCtrl::AttachControl(QDialog* parent, int id) {
    return SvcSoftControl::AttachControl(static_cast<QWidget*>(parent), id);
}

HRESULT CoSvcLedCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!m_attached) return E_FAIL;
    // The old binding goes first, so a refused publisher leaves the lamp unbound rather than on
    // its former source.
    DropBinding();
    if (!publisher) return E_FAIL;  // the lamp needs a publisher to know the type
    if (attribute == ATTR_cvxValue) attribute = ATTR_korValue;
    m_sourceFailed = FALSE;
    m_attribute = attribute;
    m_publisher = publisher;
    HoldPublisher(publisher);
    // A publisher the lamp does not subscribe to is not kept: nothing would
    // tell the lamp when it goes.
    long type = 0;
    if (!ReadLong(ATTR_AtomicDataType, type) || (type != 5 && type != 6 && type != 7)) {
        DropBinding();
        return E_FAIL;
    }
    // Shows the current value before any change is reported. With attribute 0 this does nothing,
    // no subscription follows, and the call still succeeds.
    _Update();
    if (attribute != 0) {
        // The binding is undone if the value cannot be subscribed to; the result of the warning
        // subscription is ignored.
        if (FAILED(SubscribeTo(attribute, 1))) {
            FailSource();
            DropBinding();
            return E_FAIL;
        }
        SubscribeTo(ATTR_cvxWarning);
    }
    return S_OK;
}

BOOL CoSvcLedCtrl::_Update() {
    if (m_sourceFailed || m_attribute == 0) return FALSE;
    TqlVariant v;
    if (FAILED(Read(m_attribute, v))) {
        FailSource();
        return FALSE;
    }
    // A value that does not convert to int counts as 0, which leaves a lamp that is not blinking
    // unlit.
    m_state = VariantAs<int>(v).value_or(0);
    Repaint();
    return TRUE;
}

HRESULT CoSvcLedCtrl::Update() {
    if (!m_attached) return E_FAIL;
    _Update();
    return S_OK;
}


HRESULT CoSvcLedCtrl::EnableWindow(BOOL enable) {
    if (!m_attached) return E_FAIL;
    // Kept here as well because IsLit looks at this flag, not at the widget's own enabled state.
    m_enabled = enable;
    return SvcSoftControl::EnableWindow(enable);
}

HRESULT CoSvcLedCtrl::GetToolTipText(std::string& text) { return HelpTextTip(text); }

bool CoSvcLedCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    if (watched != Widget() || event->type() != QEvent::Paint) return false;
    QWidget* w = Widget();
    QPainter p(w);
    p.fillRect(w->rect(), QApplication::palette().color(QPalette::Button));
    QColor c = SvcColor(LampColour());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1));
    p.setBrush(c);
    // The rectangle is one pixel smaller each way, 15 by 15 for a 16 by 16 widget, because the pen
    // would otherwise draw the right and bottom edges outside the widget.
    p.drawEllipse(w->rect().adjusted(0, 0, -1, -1));
    return true;
}
