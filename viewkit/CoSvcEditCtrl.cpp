#include "viewkit/CoSvcEditCtrl.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "platform/profile.h"
#include "registry/AttributeIds.h"
#include "trace/Utils.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTimer>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

bool IsNumeric(UINT t) { return (t >= 1 && t <= 4) || t == 7 || t == 16 || t == 17; }
bool IsSigned(UINT t) { return t == 1 || t == 2 || t == 16; }
bool IsText(UINT t) { return t == 8 || t == 18; }
bool IsBlob(UINT t) { return t == 19 || t == 21; }

void TypeRange(UINT t, double& lo, double& hi) {
    switch (t) {
        case 1: lo = -32768; hi = 32767; break;
        case 2: lo = -2147483648.0; hi = 2147483647.0; break;
        case 16: lo = -128; hi = 127; break;
        case 3: lo = 0; hi = 65535; break;
        case 4: lo = 0; hi = 4294967295.0; break;
        case 17: lo = 0; hi = 255; break;
        default: lo = 0; hi = 0; break;
    }
}

std::string BlobText(const TqlVariant& v) {
    CByteArray bytes;
    if (v.vt == VT_TQLBYTEARRAY) {
        if (v.pTqlBytes) bytes = *v.pTqlBytes;
    } else {
        v.Get(bytes);
    }
    std::string s;
    for (BYTE b : bytes) {
        if (!b) break;
        s.push_back(static_cast<char>(b));
    }
    return s;
}

}  // namespace

CoSvcEditCtrl::CoSvcEditCtrl() {
    std::string ini;
    GetINIFileName(ini);
    if (static_cast<int>(GetPrivateProfileInt("Controls", "Use_Color_Controls", -1, ini.c_str())) == 1) {
        m_colorMode = TRUE;
        m_color = GetPrivateProfileInt("Controls", "Modify_Color", 0xFFFF, ini.c_str());
    }
    connect(&m_box, &SvcEditBox::returnPressed, this, [this] {
        if (UpdateRegistry()) {
            int id = 0;
            GetControlId(&id);
            if (HWND parent = ParentHwnd()) ::PostMessage(parent, WM_SVC_EDIT_STORED, static_cast<WPARAM>(id), 0);
        }
    });
}

CoSvcEditCtrl::~CoSvcEditCtrl() {
    ClosePublisher();
    m_box.Detach();
}

bool CoSvcEditCtrl::AcceptsWidget(QWidget* widget) const { return qobject_cast<QLineEdit*>(widget) != nullptr; }
QLineEdit* CoSvcEditCtrl::Edit() const { return qobject_cast<QLineEdit*>(GetWindow()); }

void CoSvcEditCtrl::OnAttached() {
    m_box.Attach(Edit(), ParentHwnd());
    // The palette of a field that takes typing: a read-only field of the
    // template gets its look back from it when it is made editable.
    m_defaultPalette = Edit()->palette();
    if (QWidget* parent = Edit()->parentWidget())
        for (auto group : {QPalette::Active, QPalette::Inactive})
            m_defaultPalette.setColor(group, QPalette::Base, parent->palette().color(group, QPalette::Base));
    Widget()->setAcceptDrops(true);  // the drop target
}

void CoSvcEditCtrl::OnDetaching() {
    if (Widget()) Widget()->setAcceptDrops(false);
    m_box.Detach();
}

std::string CoSvcEditCtrl::_DoubleToString(double x, int d) { return SvcFormatFixed(x, d); }

std::string CoSvcEditCtrl::_AddDecimal(const std::string& text, int d) {
    return _DoubleToString(SvcUnscale(std::strtod(text.c_str(), nullptr), d), d);
}

std::optional<double> CoSvcEditCtrl::_EntryToRaw(const std::string& text, int d) {
    // A number is the whole entry: digits with an optional sign and point
    // ("2." is 2); "-", "." and "1e" are none.
    if (text.find_first_of("0123456789") == std::string::npos) return std::nullopt;
    if (text.find_first_not_of("-.0123456789") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(x)) return std::nullopt;
    const double scaled = x * std::pow(10.0, d);
    if (std::fabs(scaled) >= 9.0e18) return std::nullopt;
    // Formatted first, so that 0.29 with two decimals is 29, not 28.999...
    return std::round(std::strtod(SvcFormatFixed(scaled, 6).c_str(), nullptr));
}

std::string CoSvcEditCtrl::_RemoveDecimal(const std::string& text, int d) {
    double x = std::strtod(text.c_str(), nullptr);
    for (int i = 0; i < d; ++i) x *= 10.0;
    std::string s = _DoubleToString(x, d);
    size_t p = s.find('.');
    return p == std::string::npos ? s : s.substr(0, p);
}

void CoSvcEditCtrl::_SetText(const std::string& text) {
    if (QLineEdit* e = Edit()) {
        e->setText(plat::ToQString(SvcTrimRight(text)));
        m_box.ProgramText(plat::FromQString(e->text()));
    }
}

void CoSvcEditCtrl::ApplyColours() {
    QLineEdit* e = Edit();
    if (!e) return;
    QPalette p = m_defaultPalette;
    if (m_colorMode && GetPublisher()) {
        p.setColor(QPalette::Active, QPalette::Base, SvcColor(m_color));
        p.setColor(QPalette::Inactive, QPalette::Base, SvcColor(m_color));
    } else if (e->isReadOnly()) {
        plat::LookReadOnly(p);
    }
    e->setPalette(p);
}

void CoSvcEditCtrl::ApplyWarning() {
    long level = 0;
    ReadLong(ATTR_cvxWarning, level);
    if (level == 1 || level == 2) {
        m_colorMode = TRUE;
        m_color = RGB(255, 0, 0);
    } else if (level == 3) {
        m_colorMode = TRUE;
        m_color = RGB(255, 255, 0);
    } else {
        m_colorMode = FALSE;
    }
    ApplyColours();
}

BOOL CoSvcEditCtrl::UpdateValue() {
    if (m_sourceFailed || !GetPublisher()) return FALSE;
    ApplyWarning();
    TqlVariant value;
    if (FAILED(Read(m_attribute, value))) {
        FailSource();
        return FALSE;
    }
    TqlVariant type;
    m_dataType = SUCCEEDED(Read(ATTR_AtomicDataType, type)) ? static_cast<UINT>(static_cast<long>(type)) : 0;
    if (m_attribute != ATTR_cvxValue) return TRUE;
    double lo = 0, hi = 0;
    m_decimals = 0;
    std::string valueText;
    if (IsNumeric(m_dataType) || IsText(m_dataType)) {
        TypeRange(m_dataType, lo, hi);
        ReadBound(ATTR_Min, lo);
        ReadBound(ATTR_Max, hi);
        TqlVariant v;
        m_decimals = SUCCEEDED(Read(ATTR_LSBDigits, v)) ? static_cast<unsigned short>(v) : 0;
        m_rawMin = lo;
        m_rawMax = hi;
        lo = SvcUnscale(lo, m_decimals);
        hi = SvcUnscale(hi, m_decimals);
        valueText = value.GetText();
    }
    if (IsNumeric(m_dataType)) {
        unsigned mode = SvcEditBox::kInteger | (IsSigned(m_dataType) ? SvcEditBox::kSign : 0) |
                        (m_decimals > 0 ? SvcEditBox::kDecimalPoint : 0);
        m_box.SetMode(mode);
        m_box.SetDecimalsLimit(m_decimals > 0, m_decimals);
        m_shownText = _AddDecimal(valueText, m_decimals);
        m_box.SetRange(lo, hi);
        m_box.SetRangeCheck(true);
    } else if (IsText(m_dataType)) {
        m_box.SetMode(0);
        m_box.SetRangeCheck(true);
        m_box.SetMaxLength(static_cast<unsigned short>(std::clamp(std::lround(hi), 0L, 0xFFFFL)));
        m_shownText = valueText;
    } else if (IsBlob(m_dataType)) {
        m_box.SetMode(0);
        m_box.SetMaxLength(0xFFFF);
        TqlVariant again;
        if (SUCCEEDED(Read(m_attribute, again))) m_shownText = BlobText(again);
    } else {
        FailSource();
        return FALSE;
    }
    _SetText(m_shownText);
    return TRUE;
}

void CoSvcEditCtrl::ShowStoredValue() {
    m_shownText.clear();
    UpdateValue();
}

bool CoSvcEditCtrl::ReadBound(UINT attribute, double& bound) {
    // A page that serves a parameter itself answers for it even where the
    // parameter gives no such bound: an empty answer is no bound, and the
    // field keeps its data type's.
    TqlVariant v;
    if (FAILED(Read(attribute, v)) || v.vt == VT_EMPTY) return false;
    bound = static_cast<double>(v);
    return true;
}

void CoSvcEditCtrl::ShowRangeError(int d) {
    TqlVariant v;
    // A bound the parameter does not give is its data type's, as the field
    // itself takes it.
    double lo = 0, hi = 0;
    TypeRange(m_dataType, lo, hi);
    ReadBound(ATTR_Min, lo);
    ReadBound(ATTR_Max, hi);
    std::string name = SUCCEEDED(Read(ATTR_cvxUserName, v)) ? v.GetText() : std::string();
    std::string text = name + "\n\nRange:\tMin = " + SvcFormatFixed(SvcUnscale(lo, d), d) +
                       "\n\tMax = " + SvcFormatFixed(SvcUnscale(hi, d), d);
    plat::MessageBox(text, "Error - Parameter Out of Range", MB_OK | MB_ICONEXCLAMATION, 0, Widget());
}

BOOL CoSvcEditCtrl::UpdateRegistry() {
    QLineEdit* e = Edit();
    if (!e || !GetPublisher() || !e->isEnabled() || e->isReadOnly()) return FALSE;
    // One entry is checked once: a refusal's box runs the event loop and
    // takes the focus, which would otherwise check (and refuse) it again.
    if (m_checking) return FALSE;
    const QScopedValueRollback<bool> checking(m_checking, true);
    std::string text = plat::FromQString(e->text());
    if (text == m_shownText) {
        e->update();
        return FALSE;
    }
    TqlVariant type;
    UINT dataType = SUCCEEDED(Read(ATTR_AtomicDataType, type)) ? static_cast<UINT>(static_cast<long>(type)) : 0;
    if (m_attribute != ATTR_cvxValue) return FALSE;
    BOOL stored = FALSE;
    if (IsNumeric(dataType)) {
        bool hasNonZero = text.find_first_of("123456789") != std::string::npos;
        TqlVariant zero;
        if (!hasNonZero && SUCCEEDED(Read(ATTR_cvxZeroNotAllowed, zero)) && static_cast<long>(zero) != 0) {
            plat::MessageBox("\"This value can not be zero!\"", {}, MB_OK | MB_ICONERROR, 0, Widget());
            if (!e->hasFocus()) e->setFocus();
            e->selectAll();
            return FALSE;
        }
        // The entry as the integer the parameter holds: more decimals than
        // the field shows are rounded (half away from zero), and the box then
        // shows the value as stored. An entry that is no whole number, or
        // whose value lies outside the parameter's range, is refused with
        // the range message and the box shows the stored value again.
        std::optional<double> raw = _EntryToRaw(text, m_decimals);
        if (raw && *raw >= m_rawMin && *raw <= m_rawMax) {
            TqlVariant value(*raw);
            if (SUCCEEDED(Write(m_attribute, value))) stored = TRUE;
        }
        if (stored) {
            ShowStoredValue();
        } else {
            ShowRangeError(m_decimals);
            ShowStoredValue();
        }
    } else if (IsText(dataType)) {
        TqlVariant value(text);
        if (SUCCEEDED(Write(m_attribute, value))) {
            m_shownText = text;
            stored = TRUE;
        } else {
            TqlVariant v;
            long maxLen = SUCCEEDED(Read(ATTR_Max, v)) ? static_cast<long>(v) : 0;
            std::string help = SUCCEEDED(Read(ATTR_HelpString, v)) ? v.GetText() : std::string();
            plat::MessageBox(SvcFormat("The max string length is %ld and spaces are not allowed.", maxLen), help,
                             MB_OK | MB_ICONEXCLAMATION, 0, Widget());
            ShowStoredValue();
            e->setFocus();
            e->selectAll();
        }
    } else if (IsBlob(dataType)) {
        // A new array through SetAttribute: the publisher's own storage is never written here.
        CByteArray bytes(text.begin(), text.end());
        bytes.resize((text.size() + 1) & ~size_t(1), 0);
        TqlVariant value;
        value = &bytes;
        if (SUCCEEDED(Write(m_attribute, value))) {
            m_shownText = text;
            stored = TRUE;
        } else {
            ShowStoredValue();
        }
    }
    e->update();
    return stored;
}

int CoSvcEditCtrl::PollsBoundValue() const {
    const QLineEdit* e = Edit();
    return e && e->isReadOnly() ? kPollIfReading : 0;
}

HRESULT CoSvcEditCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    return BindReference(publisher, attribute, true, true);
}

HRESULT CoSvcEditCtrl::Update() {
    if (!m_attached) return E_FAIL;
    UpdateValue();
    return S_OK;
}


HRESULT CoSvcEditCtrl::SetValue(const char* text) {
    if (!m_attached) return E_FAIL;
    _SetText(text ? text : "");
    return S_OK;
}

HRESULT CoSvcEditCtrl::SetReadOnly(BOOL readOnly) {
    if (!m_attached) return E_FAIL;
    if (QLineEdit* e = Edit(); e && e->isReadOnly() != (readOnly != FALSE)) {
        e->setReadOnly(readOnly != FALSE);
        ApplyColours();
    }
    return S_OK;
}

HRESULT CoSvcEditCtrl::GetWindowText(std::string& text) {
    if (!m_attached) return E_FAIL;
    text.clear();
    return S_OK;
}

HRESULT CoSvcEditCtrl::DataSetValue(TqlVariant* value) {
    if (!m_attached) return E_FAIL;
    _SetText(value ? value->GetText() : std::string());
    return S_OK;
}

HRESULT CoSvcEditCtrl::DataSetText(const std::string& text) {
    if (!m_attached) return E_FAIL;
    _SetText(text);
    return S_OK;
}

bool CoSvcEditCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    if (watched != Widget()) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            QTimer::singleShot(0, Edit(), [e = Edit()] { e->selectAll(); });
            return false;
        case QEvent::FocusOut:
            UpdateRegistry();
            return false;
        case QEvent::KeyPress:
            return ForwardBreakKey(event);
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(event);
            int id = 0;
            GetControlId(&id);
            if (Notification() && SUCCEEDED(Notification()->TestDrag(0, static_cast<UINT>(id), d->mimeData()))) {
                d->setDropAction(Qt::CopyAction);
                d->accept();
            } else {
                d->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(event);
            int id = 0;
            GetControlId(&id);
            if (Notification()) Notification()->DropDrag(0, static_cast<UINT>(id), d->mimeData());
            d->setDropAction(Qt::CopyAction);
            d->accept();
            return true;
        }
        default:
            return false;
    }
}
