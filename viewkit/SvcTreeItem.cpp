/*
 * Keeps one row of the tree and converts between the variable bound to a cell and what the cell
 * shows. The reads go through ReadVariant, which fails for an unbound cell, and the variable's
 * data type decides whether a raw value is divided by its decimal places. RefreshText builds the
 * text or check image from these reads; ToggleCheck goes the other way and multiplies before it
 * writes. GrowCell may reallocate the cells, so a reference taken earlier must not be used after
 * the row has grown.
 */
#include "viewkit/SvcTreeItem.h"

#include "corelib/IKor3Variables.h"
#include "corelib/tqlEnumerators.h"
#include "viewkit/SvcSoftControl.h"
#include "viewkit/VariantAs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

bool IsNumeric(long t) { return (t >= 1 && t <= 4) || t == 16 || t == 17; }
// Types whose value cannot be shown or written as a plain number or text.
bool IsOpaque(long t) { return t == 6 || t == 9 || t == 11 || t == 19 || t == 20 || t == 21; }
bool IsValueAttribute(AttributeIdEnum a) { return a == ATTR_korValue || a == ATTR_cvxValue; }
bool IsLimit(AttributeIdEnum a) { return a == ATTR_Min || a == ATTR_Max; }

// A number with d decimals; a whole number (d 0) shows no decimal point,
// as in the page's fields ("7", not "7.").
std::string FormatScaled(double x, int d) {
    char buf[400];
    // The # flag keeps the decimal point even with no decimals, so 7 prints as "7." and the point
    // is taken off below.
    std::snprintf(buf, sizeof buf, "%#.*f", d < 0 ? 0 : d, x);
    std::string text = buf;
    if (d <= 0 && !text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::atomic<uint32_t> g_nextSerial{1};

}  // namespace

SvcTreeItem::SvcTreeItem(SvcTreeItem* parent, ULONG nodeValue, TqlNode<>* node)
    : m_serial(g_nextSerial++), m_parent(parent), m_nodeValue(nodeValue), m_node(node) {
    // The 32-bit counter passes 0 when it wraps; that value is skipped because no row may carry
    // it.
    if (m_serial == 0) m_serial = g_nextSerial++;
}

int SvcTreeItem::Row() const {
    if (!m_parent) return 0;
    const auto& sib = m_parent->m_children;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

const SvcTreeItem::tagSubItem& SvcTreeItem::Cell(int column) const {
    // Shared by all rows and handed out as const, so that painting a column the row never filled
    // needs no growth.
    static const tagSubItem kDefault;
    if (column < 0 || column >= CellCount()) return kDefault;
    return m_cells[static_cast<size_t>(column)];
}

SvcTreeItem::tagSubItem& SvcTreeItem::GrowCell(int column) {
    if (column >= CellCount()) m_cells.resize(static_cast<size_t>(column) + 1);
    return m_cells[static_cast<size_t>(std::max(column, 0))];
}

bool SvcTreeItem::ReadVariant(int column, AttributeIdEnum attribute, TqlVariant& value) const {
    const tagSubItem& c = Cell(column);
    if (!c.variables || !c.handle) return false;
    return SUCCEEDED(c.variables->GetVarHandleAttribute(c.handle, attribute, value));
}

bool SvcTreeItem::DataType(int column, long& type) const {
    TqlVariant v;
    if (!ReadVariant(column, ATTR_AtomicDataType, v)) return false;
    std::optional<long> t = VariantAs<long>(v);
    if (!t) return false;
    type = *t;
    return true;
}

// A fixed kind is returned even for an unbound cell; only kByType asks the variable. An unbound or
// unreadable variable then gives kNone, which makes the cell read-only. kByType itself comes back
// for a type outside these lists, and _BeginEdit opens no editor for it.
int SvcTreeItem::GetEditKind(int column) const {
    if (column <= 0 || column >= CellCount()) return kNone;
    const tagSubItem& c = Cell(column);
    if (c.editKind != kByType) return c.editKind;
    if (!c.variables || !c.handle) return kNone;
    long t = 0;
    if (!DataType(column, t)) return kNone;
    if (IsNumeric(t) || t == 8 || t == 18) return kEdit;
    if (t == 7) return kCheck;
    if (t == 10) return kList;
    if (t == 5 || IsOpaque(t)) return kNone;
    return kByType;  // editable, but no editor fits the type
}

int SvcTreeItem::Decimals(int column) const {
    TqlVariant v;
    if (!ReadVariant(column, ATTR_LSBDigits, v)) return 0;
    return static_cast<int>(VariantAs<long>(v).value_or(0));
}

// A raw 1234 with 2 decimals reads as 12.34. Limits are scaled without asking the data type,
// values only when the type is numeric. When the type or the decimals cannot be read the raw
// number stands and the answer is still true; an opaque type answers false.
bool SvcTreeItem::ReadDouble(int column, AttributeIdEnum attribute, double& value) const {
    value = 0;
    TqlVariant v;
    if (!ReadVariant(column, attribute, v)) return false;
    value = VariantAs<double>(v).value_or(0);
    if (IsLimit(attribute)) {
        TqlVariant d;
        if (ReadVariant(column, ATTR_LSBDigits, d)) value = SvcUnscale(value, static_cast<int>(VariantAs<long>(d).value_or(0)));
        return true;
    }
    if (!IsValueAttribute(attribute)) return true;
    long t = 0;
    if (!DataType(column, t)) return true;
    if (IsOpaque(t)) return false;
    if (IsNumeric(t)) value = SvcUnscale(value, Decimals(column));
    return true;
}

bool SvcTreeItem::ReadLong(int column, AttributeIdEnum attribute, long& value) const {
    value = 0;
    if (IsLimit(attribute)) {
        TqlVariant v;
        if (!ReadVariant(column, attribute, v)) return false;
        value = VariantSaturated<long>(v);
        TqlVariant d;
        if (ReadVariant(column, ATTR_LSBDigits, d))
            for (long i = 0, n = VariantAs<long>(d).value_or(0); i < n; ++i) value /= 10;
        return true;
    }
    long t = 0;
    if (IsValueAttribute(attribute) && DataType(column, t) && IsNumeric(t)) {
        double x = 0;
        if (!ReadDouble(column, attribute, x)) return false;
        // The cast cuts towards zero, so a raw 1299 with 2 decimals, 12.99, gives 12.
        value = static_cast<long>(x);
        return true;
    }
    TqlVariant v;
    if (!ReadVariant(column, attribute, v)) return false;
    value = VariantSaturated<long>(v);
    return !(IsValueAttribute(attribute) && IsOpaque(t));
}

bool SvcTreeItem::ReadText(int column, AttributeIdEnum attribute, std::string& text) const {
    text.clear();
    TqlVariant v;
    if (!ReadVariant(column, attribute, v)) return false;
    if (IsLimit(attribute)) {
        TqlVariant d;
        if (!ReadVariant(column, ATTR_LSBDigits, d)) {
            text = v.GetText();
            return true;
        }
        int n = static_cast<int>(VariantAs<long>(d).value_or(0));
        // The decimals serve twice, as divisor and as number of digits: a raw 1250 with 2 decimals
        // gives "12.50".
        text = FormatScaled(SvcUnscale(VariantAs<double>(v).value_or(0), n), n);
        return true;
    }
    long t = 0;
    bool typed = IsValueAttribute(attribute) && DataType(column, t);
    if (typed && IsNumeric(t)) {
        int n = Decimals(column);
        text = FormatScaled(SvcUnscale(VariantAs<double>(v).value_or(0), n), n);
        return true;
    }
    text = v.GetText();
    // For an opaque type the text is filled in although the answer is false, so callers must look
    // at the answer.
    return !(typed && IsOpaque(t));
}

// An unbound cell, or one whose type cannot be read, keeps the text it had, which also protects
// texts set by hand. Column 0 is left alone.
void SvcTreeItem::RefreshText(int column) {
    if (column <= 0) return;
    tagSubItem& c = GrowCell(column);
    if (!c.variables || !c.handle) return;
    long t = 0;
    if (!DataType(column, t)) return;
    if (IsNumeric(t)) {
        if (c.editKind == kIp) {
            long v = 0;
            ReadLong(column, c.attribute, v);
            auto u = static_cast<uint32_t>(v);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (u >> 24) & 0xFF, (u >> 16) & 0xFF, (u >> 8) & 0xFF, u & 0xFF);
            c.text = buf;
        } else if (c.editKind == kList && !(c.text = ListedName(column)).empty()) {
            // A whole number chosen from a list shows by the name the list
            // gives it; a number the list does not name shows as a number.
        } else {
            // A list cell whose number has no name also comes here; the test above has already
            // emptied its text, and the number replaces it.
            double x = 0;
            ReadDouble(column, c.attribute, x);
            c.text = FormatScaled(x, Decimals(column));
            if (c.showUnits == 1) {
                std::string units;
                ReadText(column, ATTR_UnitString, units);
                c.text += " " + units;
            }
        }
    } else if (t == 7) {
        long v = 0;
        ReadLong(column, c.attribute, v);
        c.text.clear();
        c.image = c.selectedImage = v ? kChecked : kUnchecked;
    } else if (t == 8 || t == 18) {
        ReadText(column, c.attribute, c.text);
        c.text = SvcTrimRight(c.text);  // stored texts are padded to their length
    } else if (t == 10) {
        long v = 0;
        ReadLong(column, c.attribute, v);
        c.text = tqlEnumerators(c.variables, c.handle).GetString(static_cast<int>(v));
    }
}

// RefreshText holds a reference to this same cell during the call. That is sound because the
// column already exists, so GrowCell does not resize here.
std::string SvcTreeItem::ListedName(int column) {
    tagSubItem& c = GrowCell(column);
    long v = 0;
    if (!ReadLong(column, c.attribute, v)) return std::string();
    return SvcTrimRight(tqlEnumerators(c.variables, c.handle).GetString(static_cast<int>(v)));
}

void SvcTreeItem::ToggleCheck(int column) {
    tagSubItem& c = GrowCell(column);
    long v = 0;
    ReadLong(column, c.attribute, v);
    long next = v ? 0 : 1;
    // The new image follows the value just read from the variable, not the image shown before,
    // which may be out of date.
    c.image = c.selectedImage = v ? kUnchecked : kChecked;
    if (c.attribute != ATTR_cvxValue || !c.variables || !c.handle) return;
    long t = 0;
    if (!DataType(column, t)) return;  // an empty value would be written otherwise
    if (IsOpaque(t)) return;
    if (IsNumeric(t))
        for (int i = 0, n = Decimals(column); i < n; ++i) next *= 10;
    TqlVariant value(next);
    c.variables->SetVarHandleAttribute(c.handle, ATTR_cvxValue, value);
}
