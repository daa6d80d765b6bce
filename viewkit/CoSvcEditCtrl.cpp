#include "viewkit/CoSvcEditCtrl.h"
#include "viewkit/VariantAs.h"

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

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

bool IsNumeric(UINT t) { return (t >= 1 && t <= 4) || t == 7 || t == 16 || t == 17; }
bool IsSigned(UINT t) { return t == 1 || t == 2 || t == 16; }
bool IsText(UINT t) { return t == 8 || t == 18; }
bool IsBlob(UINT t) { return t == 19 || t == 21; }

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

CoSvcEditCtrl::Entry CoSvcEditCtrl::_ParseEntry(const std::string& typed, int d) {
    // A number is the whole entry (blanks around it aside): digits with an
    // optional minus and point ("2." is 2); "-", "." and "1e" are none. The
    // stored integer is made from the digits themselves, so that no entry is
    // ever rounded: places past the field's d that are not zeros are counted
    // and the entry is refused for them.
    Entry e;
    const size_t first = typed.find_first_not_of(' ');
    if (first == std::string::npos) return e;
    const std::string text = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    size_t at = 0;
    const bool negative = text[0] == '-';
    if (negative) ++at;
    std::string whole, part;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) whole.push_back(text[at++]);
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) part.push_back(text[at++]);
    }
    if (at != text.size() || (whole.empty() && part.empty())) return e;
    e.number = true;
    e.negative = negative;
    while (!part.empty() && part.back() == '0') part.pop_back();
    e.places = static_cast<int>(part.size());
    if (e.places > d) return e;
    part.resize(static_cast<size_t>(std::max(d, 0)), '0');
    std::string digits = whole + part;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // Past 18 digits no parameter holds it: out of every range.
    if (digits.size() > 18) return e;
    double raw = digits.empty() ? 0.0 : static_cast<double>(std::stoll(digits));
    e.raw = negative ? -raw : raw;
    return e;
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
    m_decimals = 0;
    std::string valueText;
    prange::ParameterRange range;
    if (IsNumeric(m_dataType) || IsText(m_dataType)) {
        range = Range();
        TqlVariant v;
        m_decimals = SUCCEEDED(Read(ATTR_LSBDigits, v)) ? static_cast<unsigned short>(v) : 0;
        valueText = value.GetText();
    }
    if (IsNumeric(m_dataType)) {
        unsigned mode = SvcEditBox::kInteger | (IsSigned(m_dataType) ? SvcEditBox::kSign : 0) |
                        (m_decimals > 0 ? SvcEditBox::kDecimalPoint : 0);
        m_box.SetMode(mode);
        m_box.SetDecimalsLimit(m_decimals > 0, m_decimals);
        m_shownText = _AddDecimal(valueText, m_decimals);
        m_box.SetRange(range.ShownMin(), range.ShownMax());
        m_box.SetRangeCheck(true);
    } else if (IsText(m_dataType)) {
        m_box.SetMode(0);
        m_box.SetRangeCheck(true);
        m_box.SetMaxLength(static_cast<unsigned short>(std::min<size_t>(range.maxLength ? range.maxLength : 0xFFFF, 0xFFFF)));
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

prange::ParameterRange CoSvcEditCtrl::Range() {
    // A page that serves a parameter itself answers for it even where the
    // parameter gives no such attribute: an empty answer is none.
    return prange::EffectiveRange([this](AttributeIdEnum id, TqlVariant& v) {
        v.Clear();
        return SUCCEEDED(Read(id, v)) && v.vt != VT_EMPTY;
    });
}

void CoSvcEditCtrl::ShowRefusal(const std::string& entry, const std::string& why, const std::string& rule) {
    // The field by its name and its title (what its label says) where the
    // two differ.
    TqlVariant v;
    std::string name = SUCCEEDED(Read(ATTR_cvxUserName, v)) ? SvcTrimRight(v.GetText()) : std::string();
    std::string title = SUCCEEDED(Read(ATTR_Title, v)) && v.vt == VT_BSTR ? SvcTrimRight(v.GetText()) : std::string();
    if (!title.empty() && title.find('%') == std::string::npos && title != name)
        name = name.empty() ? title : title + " (" + name + ")";
    std::string text = name + "\n\n\"" + entry + "\" " + why + "\n\n" + rule;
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
        // The entry is kept exactly as typed or refused at once, with the
        // field, the entry and the rule it breaks, and the box shows the
        // stored value again: an entry that is no number, one with more
        // places than the field holds (a fraction where it holds whole
        // numbers), one outside the parameter's range (a minus where it
        // holds no negative value) or none of its choices. Nothing is
        // rounded or cut.
        const prange::ParameterRange range = Range();
        const int d = range.kind == prange::ValueKind::Number ? range.decimals : m_decimals;
        const Entry entry = _ParseEntry(text, d);
        std::string why;
        if (!entry.number) {
            why = "is no number.";
        } else if (entry.places > d) {
            why = d == 0 ? "has a fraction: whole numbers only." : SvcFormat("has more than %d decimals.", d);
        } else if (!entry.raw || !range.AdmitsRaw(*entry.raw)) {
            why = range.choices.empty() ? (entry.negative && range.min >= 0 ? "is negative: no value below the minimum."
                                                                               : "is out of range.")
                                        : "is none of the choices.";
        } else {
            // A publisher that would hold the entry otherwise than typed (a
            // page that corrects it, a calculation that takes its sign) has
            // it refused, and its earlier value put back.
            TqlVariant before;
            const bool hadBefore = SUCCEEDED(Read(m_attribute, before)) && before.vt != VT_EMPTY;
            TqlVariant value(*entry.raw);
            if (SUCCEEDED(Write(m_attribute, value))) {
                TqlVariant now;
                const std::optional<double> held =
                    SUCCEEDED(Read(m_attribute, now)) ? VariantAs<double>(now) : std::optional<double>();
                if (!held || *held == *entry.raw) {
                    stored = TRUE;
                } else {
                    why = "would be kept as " + _AddDecimal(SvcFormatFixed(*held, 0), d) + ".";
                    if (hadBefore) Write(m_attribute, before);
                }
            } else {
                why = "is not taken.";
            }
        }
        if (!stored) ShowRefusal(SvcTrimRight(text), why, range.RuleText());
        ShowStoredValue();
    } else if (IsText(dataType)) {
        // A text is kept as typed (blanks after it aside) or refused: one
        // longer than the parameter holds, and a name with a blank (a name is
        // a word of the programs), are refused before anything is written;
        // a text the parameter would hold otherwise than typed is put back.
        const prange::ParameterRange range = Range();
        const std::string typed = SvcTrimRight(text);
        TqlVariant v;
        const std::string item = SUCCEEDED(Read(ATTR_cvxRegName, v)) && v.vt == VT_BSTR ? SvcTrimRight(v.GetText()) : "";
        const bool name = dataType == 18 || (item.size() >= 4 && item.compare(item.size() - 4, 4, "Name") == 0 &&
                                             item.find("Units") == std::string::npos);
        std::string rule = range.maxLength ? SvcFormat("At most %u characters", static_cast<unsigned>(range.maxLength))
                                           : std::string("Any text");
        if (name) rule += ", no blank in a name";
        rule += ".";
        std::string why;
        if (range.maxLength && typed.size() > range.maxLength) why = SvcFormat("has %u characters.", static_cast<unsigned>(typed.size()));
        else if (name && typed.find(' ') != std::string::npos) why = "has a blank: no blank in a name.";
        TqlVariant before;
        const bool hadBefore = SUCCEEDED(Read(m_attribute, before));
        if (why.empty()) {
            TqlVariant value(text);
            if (SUCCEEDED(Write(m_attribute, value))) {
                TqlVariant now;
                const std::string held = SUCCEEDED(Read(m_attribute, now)) ? SvcTrimRight(now.GetText()) : typed;
                if (held == typed) {
                    stored = TRUE;
                } else {
                    why = "would be kept as \"" + held + "\".";
                    if (hadBefore) Write(m_attribute, before);
                }
            } else {
                why = "is not taken.";
            }
        }
        if (!stored) {
            ShowRefusal(typed, why, rule);
            ShowStoredValue();
            e->setFocus();
            e->selectAll();
        } else {
            ShowStoredValue();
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
