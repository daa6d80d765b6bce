// The effective range of a parameter: what a typed field takes, what a
// project file or a transfer may carry, by one rule for every kind.
//
//   ParameterRange r = EffectiveRange(publisher);     // a field's publisher
//   ParameterRange r = EffectiveRangeOf(node);        // a registry node
//   if (!r.AdmitsRaw(raw)) ... r.RuleText() ...
//
// The rule, in order:
// - Decimals: the parameter's decimal places (LSBDigits), given by the
//   description data or by the units object that scales it. A parameter
//   with decimal places holds fractions of its unit down to that place
//   (raw = shown * 10^decimals); one without holds whole numbers only.
// - Bounds: the description data's Min and Max (the units object's where
//   the data give none), held within the data type's own range; a bound
//   neither gives is the data type's. An unsigned type is never negative.
// - Derived: where what is above lets the value be negative (the data give
//   no lowest value, or a units object's bound for every quantity of its
//   units) and the parameter's name says a quantity that cannot be negative (a
//   time, an acceleration or deceleration, a friction, an inertia, a length,
//   counts, a peak: NeverNegativeName), its lowest value is 0, marked derived.
// - Choices: a parameter whose units object is a selection list takes only
//   the values the list offers.
//
// Header only: the edit controls (viewkit) and the registry use the same
// function without linking one another.
#pragma once
#include "corelib/IDataPublisher.h"
#include "corelib/IUnitsObject.h"
#include "corelib/TqlVariant.h"
#include "registry/AttributeIds.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace prange {

enum class ValueKind { Number, Text, Bytes, None };

struct ParameterRange {
    ValueKind kind = ValueKind::None;
    int dataType = 0;
    bool isSigned = false;
    // Decimal places: the shown value is the stored one / 10^decimals.
    int decimals = 0;
    // Whether the parameter holds fractions of its unit (decimals > 0).
    bool fraction = false;
    // Bounds as stored (raw integers, not divided by the decimals).
    double min = 0, max = 0;
    // The bound is the program's own (NeverNegativeName), not the data's.
    bool minDerived = false, maxDerived = false;
    // The values of a selection list (empty: any value within the bounds).
    std::vector<std::pair<int64_t, std::string>> choices;
    // A text's longest length (0: none given).
    size_t maxLength = 0;

    double Scale() const { return std::pow(10.0, decimals); }
    double ShownMin() const { return min / Scale(); }
    double ShownMax() const { return max / Scale(); }
    // Whether a stored (raw) value lies within the range and, for a
    // selection list, is one of its values.
    bool AdmitsRaw(double raw) const {
        if (kind != ValueKind::Number) return true;
        if (!std::isfinite(raw) || raw != std::floor(raw) || raw < min || raw > max) return false;
        if (choices.empty()) return true;
        for (const auto& c : choices)
            if (static_cast<double>(c.first) == raw) return true;
        return false;
    }
    // The rule in words, for a refusal's message: the choices, or
    // "Range:\tMin = a\n\tMax = b" at the parameter's decimals, with
    // "Whole numbers only." where it holds none.
    std::string RuleText() const {
        std::string text;
        if (!choices.empty()) {
            text = "Choices:";
            for (const auto& c : choices) text += "\n\t" + std::to_string(c.first) + (c.second.empty() ? "" : " = " + c.second);
            return text;
        }
        char buf[128];
        std::snprintf(buf, sizeof buf, "Range:\tMin = %.*f\n\tMax = %.*f", decimals, ShownMin(), decimals, ShownMax());
        text = buf;
        if (!fraction) text += "\nWhole numbers only.";
        return text;
    }
};

// The data type's own bounds; false for a type that holds no number.
inline bool TypeBounds(int type, double& lo, double& hi) {
    switch (type) {
        case DTA_INT16: lo = -32768; hi = 32767; return true;
        case DTA_INT32: lo = -2147483648.0; hi = 2147483647.0; return true;
        case DTA_INT8: lo = -128; hi = 127; return true;
        case DTA_UINT16: lo = 0; hi = 65535; return true;
        case DTA_UINT32: lo = 0; hi = 4294967295.0; return true;
        case DTA_UINT8: lo = 0; hi = 255; return true;
        case DTA_BOOL:
        case DTA_INPUT_EVENT:
        case DTA_OUTPUT_EVENT: lo = 0; hi = 1; return true;
        case DTA_SELECTION: lo = 0; hi = 65535; return true;
        default: lo = hi = 0; return false;
    }
}

inline bool IsSignedType(int type) { return type == DTA_INT16 || type == DTA_INT32 || type == DTA_INT8; }

// The derived rule: a parameter name (the item's own, as "FeedRateDecelerationTime")
// that says a quantity which cannot be negative. Its words (capitalised runs)
// name a time, an acceleration or deceleration, a friction, an inertia, a
// length, counts or a peak (a peak torque or current is a magnitude), and none says a kind, a switch, a state or a position
// (Type, Enable, Active, Honor, Accelerating, Decelerating, Invert, Units,
// Cmd, Feedback: a position in counts may be negative).
inline bool NeverNegativeName(const std::string& name) {
    static const char* const kQuantities[] = {"Time",     "Accel",   "Acceleration", "Decel", "Deceleration",
                                               "Friction", "Inertia", "Length",       "Counts", "Peak"};
    static const char* const kNot[] = {"Type",  "Enable", "Active", "Accelerating", "Decelerating",
                                        "Invert", "Honor",  "Units",  "Cmd",          "Feedback"};
    std::vector<std::string> words;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') words.emplace_back(1, c);
        else if (c == '.' || c == ' ' || c == '_') words.emplace_back();
        else if (words.empty()) words.emplace_back(1, c);
        else words.back().push_back(c);
    }
    bool quantity = false;
    for (const std::string& w : words) {
        for (const char* n : kNot)
            if (w == n) return false;
        for (const char* q : kQuantities) quantity = quantity || w == q;
    }
    return quantity;
}

// Reads one attribute of the parameter; false when it has none.
using AttributeReader = std::function<bool(AttributeIdEnum, TqlVariant&)>;

namespace detail {
inline bool Number(const TqlVariant& v, double& out) {
    if (v.vt == VT_EMPTY) return false;
    try {
        out = static_cast<double>(v);
        return std::isfinite(out);
    } catch (...) {
        return false;
    }
}

inline void Choices(const AttributeReader& read, std::vector<std::pair<int64_t, std::string>>& out) {
    TqlVariant v;
    if (!read(ATTR_cvxUnitsObject, v) || v.vt == VT_EMPTY) return;
    IUnknown* unknown = nullptr;
    try {
        unknown = static_cast<IUnknown*>(v);
    } catch (...) {
        return;
    }
    if (!unknown) return;
    void* p = nullptr;
    IUnitsObject* units = SUCCEEDED(unknown->QueryInterface(IID_IUnitsObject, &p)) ? static_cast<IUnitsObject*>(p) : nullptr;
    unknown->Release();
    if (!units) return;
    POSITION pos = nullptr;
    if (SUCCEEDED(units->GetHeadPosition(pos))) {
        for (int guard = 0; pos && guard < 4096; ++guard) {
            int value = 0;
            std::string name;
            const HRESULT hr = units->GetNext(pos, value, name, 1);
            if (FAILED(hr) && name.empty()) break;
            out.emplace_back(value, name);
            if (FAILED(hr)) break;
        }
    }
    units->Release();
}
}  // namespace detail

// The effective range by the rule above, read through read.
inline ParameterRange EffectiveRange(const AttributeReader& read) {
    ParameterRange r;
    TqlVariant v;
    double n = 0;
    r.dataType = read(ATTR_AtomicDataType, v) && detail::Number(v, n) ? static_cast<int>(n) : 0;
    const int t = r.dataType;
    if (t == DTA_STRING || t == DTA_TEXT) {
        r.kind = ValueKind::Text;
        if (read(ATTR_Max, v) && detail::Number(v, n) && n > 0) r.maxLength = static_cast<size_t>(n);
        return r;
    }
    if (t == DTA_BLOB || t == DTA_BLOB2 || t == DTA_BLOB4 || t == DTA_REGADDR) {
        r.kind = ValueKind::Bytes;
        return r;
    }
    double lo = 0, hi = 0;
    if (!TypeBounds(t, lo, hi)) return r;
    r.kind = ValueKind::Number;
    r.isSigned = IsSignedType(t);
    if (read(ATTR_LSBDigits, v) && detail::Number(v, n) && n > 0 && n < 10) r.decimals = static_cast<int>(n);
    r.fraction = r.decimals > 0;
    r.min = lo;
    r.max = hi;
    if (read(ATTR_Min, v) && detail::Number(v, n)) r.min = std::max(lo, std::floor(n));
    if (read(ATTR_Max, v) && detail::Number(v, n)) {
        // An unsigned maximum may be held as a 32-bit signed number.
        if (!r.isSigned && n < 0 && n >= -2147483648.0) n += 4294967296.0;
        r.max = std::min(hi, std::floor(n));
    }
    if (r.min < 0) {
        TqlVariant name;
        std::string text;
        if (read(ATTR_cvxRegName, name) && name.vt != VT_EMPTY) text = name.GetText();
        if (NeverNegativeName(text)) {
            r.min = 0;
            r.minDerived = true;
        }
    }
    detail::Choices(read, r.choices);
    return r;
}

// The effective range of a publisher's parameter (a field's binding).
inline ParameterRange EffectiveRange(IDataPublisher* publisher) {
    if (!publisher) return {};
    return EffectiveRange([publisher](AttributeIdEnum id, TqlVariant& v) {
        v.Clear();
        try {
            return SUCCEEDED(publisher->GetAttribute(static_cast<IDataSubscriber*>(nullptr), id, v)) && v.vt != VT_EMPTY;
        } catch (...) {
            return false;
        }
    });
}

// The effective range of a registry node (anything with the registry's
// BOOL GetAttribute(id, value)).
template <class Node>
ParameterRange EffectiveRangeOf(Node& node) {
    return EffectiveRange([&node](AttributeIdEnum id, TqlVariant& v) {
        v.Clear();
        try {
            return node.GetAttribute(id, v) && v.vt != VT_EMPTY;
        } catch (...) {
            return false;
        }
    });
}

}  // namespace prange
