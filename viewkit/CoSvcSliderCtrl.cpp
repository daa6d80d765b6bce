/*
 * Couples a QSlider to a numeric parameter in both directions. UpdateSlider reads type, limits and
 * value and places the thumb; UpdateRegistry writes the thumb's position back after a release, a
 * click, a key or a loss of focus. m_programChange keeps the first from setting off the second,
 * and m_valueText, the text of the last known value, keeps an unchanged position from being
 * written.
 */
#include "viewkit/CoSvcSliderCtrl.h"
#include "viewkit/VariantAs.h"

#include "platform/gui/msgbox.h"
#include "registry/AttributeIds.h"

#include <QSlider>

#include <climits>
#include <cmath>

namespace {

bool IsShown(UINT t) { return (t >= 1 && t <= 4) || t == 7 || t == 16 || t == 17; }
// Types 8 and 18 get their limits read and the thumb placed, but as IsShown rejects them,
// UpdateSlider still ends in FailSource for them.
bool HasRange(UINT t) { return IsShown(t) || t == 8 || t == 18; }

// A bound outside the trackbar's 32-bit range is held at its end.
int ToTrack(double x) {
    // Only NaN differs from itself. It has to be caught first, as it would pass both comparisons
    // below and its conversion to int is undefined.
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT_MAX;
    if (x <= -2147483648.0) return INT_MIN;
    return static_cast<int>(std::trunc(x));
}

}  // namespace

CoSvcSliderCtrl::~CoSvcSliderCtrl() { ClosePublisher(); }

bool CoSvcSliderCtrl::AcceptsWidget(QWidget* w) const { return qobject_cast<QSlider*>(w) != nullptr; }
QSlider* CoSvcSliderCtrl::Slider() const { return qobject_cast<QSlider*>(GetWindow()); }

void CoSvcSliderCtrl::OnAttached() {
    QSlider* s = Slider();
    // With tracking on, value() already holds the thumb's final place when sliderReleased arrives,
    // which is what UpdateRegistry reads.
    s->setTracking(true);
    connect(s, &QSlider::sliderReleased, this, [this] { UpdateRegistry(); });
    connect(s, &QSlider::valueChanged, this, [this] {
        // Clicks on the track and keys move the thumb without a drag; a drag
        // is written once, when the thumb is let go.
        if (!m_programChange && Slider() && !Slider()->isSliderDown()) UpdateRegistry();
    });
}

void CoSvcSliderCtrl::OnDetaching() {
    if (Widget()) disconnect(Widget(), nullptr, this, nullptr);
}

bool CoSvcSliderCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    // Leaving the slider stores a position not yet written; if it was written before, the text
    // comparison in UpdateRegistry makes this do nothing.
    if (watched == Widget() && event->type() == QEvent::FocusOut) UpdateRegistry();
    return false;
}

BOOL CoSvcSliderCtrl::UpdateSlider() {
    if (m_sourceFailed || !GetPublisher()) return FALSE;
    TqlVariant value;
    if (FAILED(Read(m_attribute, value))) {
        FailSource();
        return FALSE;
    }
    TqlVariant v;
    m_dataType = SUCCEEDED(Read(ATTR_AtomicDataType, v)) ? static_cast<UINT>(static_cast<long>(v)) : 0;
    // For another attribute the value only has to be readable; range and thumb are left alone.
    if (m_attribute != ATTR_cvxValue) return TRUE;
    double lo = 0, hi = 0;
    // Limits for when the parameter supplies none: type 16 without a readable ATTR_Max still ends
    // at 127. Types that have no case here start from 0 to 0.
    switch (m_dataType) {
        case 1: lo = -32768; hi = 32767; break;
        case 2: lo = -2147483648.0; hi = 2147483647.0; break;
        case 3: hi = 65535; break;
        case 4: hi = 4294967295.0; break;
        case 16: lo = -128; hi = 127; break;
        case 17: hi = 255; break;
        default: break;
    }
    m_decimals = 0;
    if (HasRange(m_dataType)) {
        if (SUCCEEDED(Read(ATTR_Min, v))) lo = static_cast<double>(v);
        if (SUCCEEDED(Read(ATTR_Max, v))) hi = static_cast<double>(v);
        m_decimals = SUCCEEDED(Read(ATTR_LSBDigits, v)) ? static_cast<unsigned short>(v) : 0;
        m_valueText = value.GetText();
    } else {
        lo = hi = 0;
    }
    int pos = VariantSaturated<int>(value);
    if (QSlider* s = Slider()) {
        // Covers setRange as well as setValue, since a narrower range can itself move the thumb
        // and emit valueChanged. The range is set first because setValue clamps to it: 300 set
        // under an old range of 0 to 100 would stop at 100.
        m_programChange = true;
        s->setRange(ToTrack(lo), ToTrack(hi));
        s->setValue(pos);
        m_programChange = false;
        s->update();
    }
    if (IsShown(m_dataType)) return TRUE;
    FailSource();
    return FALSE;
}

// Returns TRUE only when a new position was stored; an unchanged, refused or disabled slider gives
// FALSE.
BOOL CoSvcSliderCtrl::UpdateRegistry() {
    QSlider* s = Slider();
    if (!s || !GetPublisher() || !s->isEnabled()) return FALSE;
    int pos = s->value();  // always within the range the parameter gave
    std::string text = SvcFormat("%d", pos);
    BOOL stored = FALSE;
    // Several events can report one placement of the thumb. After the first has stored 12, the
    // text is "12" and the others find nothing to write.
    if (text != m_valueText) {
        TqlVariant t;
        UINT type = SUCCEEDED(Read(ATTR_AtomicDataType, t)) ? static_cast<UINT>(static_cast<long>(t)) : 0;
        if (m_attribute == ATTR_cvxValue && IsShown(type)) {
            TqlVariant value(pos);
            if (SUCCEEDED(Write(m_attribute, value))) {
                m_valueText = text;
                stored = TRUE;
            } else {
                TqlVariant v;
                double lo = SUCCEEDED(Read(ATTR_Min, v)) ? static_cast<double>(v) : 0;
                double hi = SUCCEEDED(Read(ATTR_Max, v)) ? static_cast<double>(v) : 0;
                std::string caption = SUCCEEDED(Read(ATTR_HelpString, v)) ? v.GetText() : std::string();
                plat::MessageBox("Range:\tMin = " + SvcFormatFixed(SvcUnscale(lo, m_decimals), m_decimals) +
                                     "\n\tMax = " + SvcFormatFixed(SvcUnscale(hi, m_decimals), m_decimals),
                                 caption, MB_OK | MB_ICONWARNING, 0, s);
                if (!s->hasFocus()) s->setFocus();
                // Reads the stored value again, which takes the thumb back from the refused
                // position.
                UpdateSlider();
            }
        }
    }
    s->update();
    return stored;
}

HRESULT CoSvcSliderCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    return BindReference(publisher, attribute, true, true);
}

HRESULT CoSvcSliderCtrl::Update() {
    if (!m_attached) return E_FAIL;
    UpdateSlider();
    return S_OK;
}

HRESULT CoSvcSliderCtrl::GetWindowText(std::string& text) {
    if (!m_attached) return E_FAIL;
    text.clear();
    return S_OK;
}
