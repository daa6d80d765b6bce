/*
 * Puts text into a label or group box: the value of a bound attribute, or whatever the page hands
 * over. UpdateValue reads the warning level, type, value and decimal places from the publisher,
 * settles colour and alignment, and passes the finished text to Draw, where SetValue, DataSetValue
 * and DataSetText also end. The tooltip is read from the publisher on request, but its range is
 * scaled with the m_decimals that the last UpdateValue stored. OnAttached has to save the palette
 * before ApplyColours can build on it.
 */
#include "viewkit/CoSvcStaticCtrl.h"
#include "viewkit/VariantAs.h"

#include "corelib/tqlEnumerators.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/qtext.h"
#include "platform/winstyles.h"
#include "registry/AttributeIds.h"

#include <QGroupBox>
#include <QLabel>

#include <cmath>
#include <cstdlib>

namespace {

// Types that are scaled by the decimal places and right-aligned. Description gives a range for a
// narrower set, without type 7.
bool IsNumeric(long t) { return (t >= 1 && t <= 4) || t == 7 || t == 16 || t == 17; }

// A title keeps its mnemonic marks in the data ("A&cceleration"); a label
// shows it as the template shows its own text: the marks dropped ("&&" is
// one "&") unless the label is made without prefixes, a group box always.
std::string TitleAsShown(QWidget* w, const std::string& title) {
    if (!w || title.find('&') == std::string::npos) return title;
    const bool noPrefix = qobject_cast<QLabel*>(w) && (w->property("ctrlStyle").toUInt() & SS_NOPREFIX);
    return noPrefix ? title : plat::FromQString(plat::StripMnemonic(plat::ToQString(title)));
}

}  // namespace

CoSvcStaticCtrl::~CoSvcStaticCtrl() { DropBinding(); }

bool CoSvcStaticCtrl::AcceptsWidget(QWidget* w) const {
    return qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w);
}

// ApplyColours starts from this copy on each call, so a warning colour does not linger once the
// level has dropped.
void CoSvcStaticCtrl::OnAttached() { m_defaultPalette = Widget()->palette(); }

void CoSvcStaticCtrl::Draw(const std::string& text) {
    m_shownText = text;
    QString q = plat::ToQString(text);
    if (auto* l = qobject_cast<QLabel*>(Widget())) l->setText(q);
    else if (auto* g = qobject_cast<QGroupBox*>(Widget())) g->setTitle(q);
}

bool CoSvcStaticCtrl::IsRightAligned() const {
    if (auto* l = qobject_cast<QLabel*>(Widget())) return l->alignment() & Qt::AlignRight;
    if (auto* g = qobject_cast<QGroupBox*>(Widget())) return g->alignment() & Qt::AlignRight;
    return false;
}

void CoSvcStaticCtrl::SetRightAligned(bool right) {
    if (auto* l = qobject_cast<QLabel*>(Widget())) {
        // setAlignment replaces the whole set of flags, so the label's vertical part is carried
        // over.
        l->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | (l->alignment() & Qt::AlignVertical_Mask));
    } else if (auto* g = qobject_cast<QGroupBox*>(Widget())) {
        g->setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
    }
}

void CoSvcStaticCtrl::ApplyColours() {
    QWidget* w = Widget();
    if (!w) return;
    QPalette p = m_defaultPalette;
    bool fill = m_colorMode && GetPublisher();
    if (fill) p.setColor(QPalette::Window, SvcColor(m_color));
    w->setAutoFillBackground(fill);
    w->setPalette(p);
}

BOOL CoSvcStaticCtrl::UpdateValue() {
    // m_busy turns away a call that arrives while an update is still under way; attribute 0 counts
    // as unbound.
    if (!m_attached || m_busy || m_sourceFailed || m_attribute == 0) return FALSE;
    if (!GetPublisher()) {
        m_busy = FALSE;
        return FALSE;
    }
    long level = 0;
    ReadLong(ATTR_cvxWarning, level);
    if (level == 1 || level == 2) m_colorMode = TRUE, m_color = RGB(255, 0, 0);
    else if (level == 3) m_colorMode = TRUE, m_color = RGB(255, 255, 0);
    else m_colorMode = FALSE;
    ApplyColours();
    m_busy = TRUE;
    bool valueAttr = m_attribute == ATTR_cvxValue || m_attribute == ATTR_korValue;
    long type = 0;
    ReadLong(ATTR_AtomicDataType, type);
    if (valueAttr) SetRightAligned(IsNumeric(type));
    TqlVariant value;
    if (FAILED(Read(m_attribute, value))) {
        FailSource();
        m_busy = FALSE;
        return FALSE;
    }
    std::string text;
    // The bytes are copied one by one as they are, without the conversion of GetText.
    if ((type == 19 || type == 21) && value.vt == VT_TQLBYTEARRAY && value.pTqlBytes) {
        for (BYTE b : *value.pTqlBytes) text.push_back(static_cast<char>(b));
    } else {
        text = value.GetText();
    }
    long decimals = 0;
    ReadLong(ATTR_LSBDigits, decimals);
    m_decimals = static_cast<unsigned short>(decimals);
    type = 0;
    // The formatting below goes by this second reading of the type; the alignment and the byte
    // copy above went by the first.
    ReadLong(ATTR_AtomicDataType, type);
    if (valueAttr) {
        if (IsNumeric(type)) {
            // With one decimal place a raw "1055" is shown as 105.5. Text that does not start with
            // a number counts as 0, as strtod returns it.
            text = SvcFormatFixed(SvcUnscale(std::strtod(text.c_str(), nullptr), m_decimals), m_decimals);
        } else if (type == 8 || type == 18 || type == 19) {
            SetRightAligned(false);
        } else if (type == 10) {
            SetRightAligned(false);
            tqlEnumerators list(GetPublisher(), GetSafeHwnd());
            // The value is the number of a selection, and the entry text is drawn in its place. A
            // value that does not convert counts as selection 0.
            unsigned long selected = VariantAs<unsigned long>(value).value_or(0);
            Draw(list.GetString(selected));
            m_busy = FALSE;
            return TRUE;
        } else {
            // A value attribute of another type leaves the shown text as it was and still reports
            // TRUE.
            m_busy = FALSE;
            return TRUE;
        }
    }
    if (m_attribute == ATTR_Title) text = TitleAsShown(Widget(), text);
    Draw(text);
    m_busy = FALSE;
    return TRUE;
}

std::string CoSvcStaticCtrl::Description() {
    if (m_sourceFailed) return {};
    TqlVariant v;
    std::string text = SUCCEEDED(Read(ATTR_HelpString, v)) ? v.GetText() : std::string();
    long type = 0;
    ReadLong(ATTR_AtomicDataType, type);
    if (m_attribute == ATTR_cvxValue && ((type >= 1 && type <= 4) || type == 16 || type == 17)) {
        long lo = 0, hi = 0, def = 0;
        ReadLong(ATTR_Min, lo);
        ReadLong(ATTR_Max, hi);
        ReadLong(ATTR_DefaultNum, def);
        // Rounded to the nearest shown unit: a bound of 1055 with one decimal place reads 106.
        auto shown = [this](long x) { return std::lround(SvcUnscale(static_cast<double>(x), m_decimals)); };
        text = SvcFormat("%s - Range: %ld to %ld - Default = %ld", text.c_str(), shown(lo), shown(hi), shown(def));
    }
    return text;
}

HRESULT CoSvcStaticCtrl::GetToolTipText(std::string& text) {
    if (!m_attached || !GetPublisher()) return E_FAIL;
    long level = 0;
    ReadLong(ATTR_cvxWarning, level);
    // At levels 1 to 3 the warning text takes the place of the help text and range. Empty text of
    // either kind gives E_NOTIMPL.
    if (level >= 1 && level <= 3) {
        TqlVariant m;
        text = SUCCEEDED(Read(ATTR_cvxWarningMsg, m)) ? m.GetText() : std::string();
    } else {
        text = Description();
    }
    return text.empty() ? E_NOTIMPL : S_OK;
}

HRESULT CoSvcStaticCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    return BindReference(publisher, attribute, false, true);
}

HRESULT CoSvcStaticCtrl::Update() {
    if (!m_attached) return E_FAIL;
    // The result is dropped: S_OK tells the caller that the control is attached, not that a value
    // was drawn.
    UpdateValue();
    return S_OK;
}



HRESULT CoSvcStaticCtrl::SetValue(const char* text) {
    if (!m_attached) return E_FAIL;
    Draw(text ? text : "");
    return S_OK;
}

HRESULT CoSvcStaticCtrl::GetWindowText(std::string& text) {
    if (!m_attached) return E_FAIL;
    if (auto* l = qobject_cast<QLabel*>(Widget())) text = plat::FromQString(l->text());
    else if (auto* g = qobject_cast<QGroupBox*>(Widget())) text = plat::FromQString(g->title());
    // The text has been filled in by now although the result is E_NOTIMPL, so the result says
    // nothing about it.
    return E_NOTIMPL;
}

HRESULT CoSvcStaticCtrl::DataSetValue(TqlVariant* value) {
    if (!m_attached) return E_FAIL;
    // A null value clears the shown text.
    Draw(value ? value->GetText() : std::string());
    return S_OK;
}

HRESULT CoSvcStaticCtrl::DataSetText(const std::string& text) {
    if (!m_attached) return E_FAIL;
    Draw(text);
    return S_OK;
}
