/*
 * Copies values between dialog controls and variables, in the direction that m_bSaveAndValidate
 * gives. PrepareCtrl remembers the control it found, and Fail puts the focus there and throws
 * CUserException, which QdCommonDlg::UpdateData turns into FALSE. The first bad field therefore
 * ends the whole exchange. A DDV_Range call belongs directly after the exchange of its own
 * control, because it has no id and relies on the remembered one.
 */
#include "platform/gui/dataexchange.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <cstdio>
#include <cstdlib>

QWidget* CDataExchange::PrepareCtrl(int id) {
    // A control that is not found also replaces the last one, so a later failure does not focus an
    // unrelated field.
    m_last = m_pDlgWnd ? plat::FindControl(m_pDlgWnd, id) : nullptr;
    return m_last;
}

QWidget* CDataExchange::PrepareEditCtrl(int id) { return PrepareCtrl(id); }

void CDataExchange::Fail() {
    if (m_last) {
        m_last->setFocus();
        // The text is selected so that the user can type over the wrong entry.
        if (auto* e = qobject_cast<QLineEdit*>(m_last)) e->selectAll();
        if (auto* s = qobject_cast<QAbstractSpinBox*>(m_last)) s->selectAll();
    }
    // Callers count on this not returning: the code after a failed check must not store the value.
    throw CUserException{};
}

namespace plat {

std::string GetControlText(QWidget* c) {
    if (auto* e = qobject_cast<QLineEdit*>(c)) return FromQString(e->text());
    if (auto* s = qobject_cast<QAbstractSpinBox*>(c)) return FromQString(s->text());
    if (auto* b = qobject_cast<QComboBox*>(c)) return FromQString(b->currentText());
    if (auto* l = qobject_cast<QLabel*>(c)) return FromQString(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(c)) return FromQString(b->text());
    return {};
}

void SetControlText(QWidget* c, const std::string& text) {
    QString q = ToQString(text);
    // For a spin box, text that is no number becomes 0, and the box limits the value to its own
    // range. A combo box takes the text only if it is editable.
    if (auto* e = qobject_cast<QLineEdit*>(c)) e->setText(q);
    else if (auto* s = qobject_cast<QSpinBox*>(c)) s->setValue(q.toInt());
    else if (auto* b = qobject_cast<QComboBox*>(c)) b->setEditText(q);
    else if (auto* l = qobject_cast<QLabel*>(c)) l->setText(q);
    else if (auto* b = qobject_cast<QAbstractButton*>(c)) b->setText(q);
}

namespace {

std::string RangeText(int64_t min, int64_t max) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Please enter a whole number from %lld to %lld.", static_cast<long long>(min),
                  static_cast<long long>(max));
    return buf;
}

// A whole decimal number with optional blanks around it; false for anything else.
bool ParseWhole(const std::string& text, bool allowSign, int64_t& out) {
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        // A minus is refused here when the field's minimum is 0 or more, while a plus is accepted
        // in any field.
        if (text[i] == '-' && !allowSign) return false;
        negative = text[i] == '-';
        ++i;
    }
    // At least one digit is required, so empty text, blanks or a lone sign fail.
    if (i == n || text[i] < '0' || text[i] > '9') return false;
    uint64_t v = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
        if (v > (1ull << 62)) return false;  // far outside any field's range
    }
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Only blanks may follow the digits: "12 " passes, "12x" and "1 2" do not.
    if (i != n) return false;
    // The digits are gathered without their sign, so " -42 " gives 42 and becomes -42 here.
    out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

}  // namespace

void DDX_Integer(CDataExchange* dx, int id, int64_t& value, int64_t min, int64_t max) {
    QWidget* c = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        SetControlText(c, std::to_string(value));
        return;
    }
    int64_t v = 0;
    // With limits 1 and 100, the text "250" parses but exceeds the maximum, so the user sees the
    // message and Fail throws. A missing control reads as empty text and fails the same way.
    if (!ParseWhole(GetControlText(c), min < 0, v) || v < min || v > max) {
        MessageBox(RangeText(min, max), {}, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
    // Reached only after both checks, so a refused entry leaves the variable as it was.
    value = v;
}

void DDV_Range(CDataExchange* dx, int64_t value, int64_t min, int64_t max) {
    // Values on their way to the control are not checked; an out-of-range member is still shown.
    if (!dx->m_bSaveAndValidate) return;
    if (value >= min && value <= max) return;
    MessageBox(RangeText(min, max), {}, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}

void DDX_Radio(CDataExchange* dx, const int* ids, size_t count, int& index) {
    for (size_t i = 0; i < count; ++i) {
        auto* b = qobject_cast<QAbstractButton*>(FindControl(dx->m_pDlgWnd, ids[i]));
        if (!b) continue;
        if (dx->m_bSaveAndValidate) {
            // The index is the position in ids, so the second of three buttons gives 1. If none is
            // checked, index keeps its value.
            if (b->isChecked()) index = static_cast<int>(i);
        } else if (static_cast<int>(i) == index) {
            // An index outside the list, such as -1, matches no button and leaves the group as it
            // is.
            b->setChecked(true);
        }
    }
}

void DDX_Check(CDataExchange* dx, int id, BOOL& value) {
    auto* b = qobject_cast<QAbstractButton*>(dx->PrepareCtrl(id));
    // Without such a control the variable stays unchanged.
    if (!b) return;
    if (dx->m_bSaveAndValidate) value = b->isChecked() ? TRUE : FALSE;
    else b->setChecked(value != FALSE);
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
    QWidget* c = dx->PrepareEditCtrl(id);
    if (!c) return;
    if (dx->m_bSaveAndValidate) value = GetControlText(c);
    else SetControlText(c, value);
}

}  // namespace plat
