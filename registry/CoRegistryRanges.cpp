// The project's values measured against their parameters' ranges: what an
// open could not take from a file, and what a download or an update to the
// drive's RAM must not send.
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"
#include "registry/GuardedValues.h"
#include "registry/ParameterRange.h"
#include "registry/RegNode.h"
#include "registry/RegistryIds.h"
#include "registry/VariantInt.h"
#include "trace/tqlTraceDlg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The parameter's effective range (prange::EffectiveRangeOf, the rule the
// fields take typed values by); false for a parameter that holds no number.
bool NumberRange(RegNode& node, prange::ParameterRange& range) {
    range = prange::EffectiveRangeOf(node);
    return range.kind == prange::ValueKind::Number;
}

// A number at the parameter's decimal places ("250.0").
std::string Fixed(RegNode& node, int64_t n) {
    TqlVariant v;
    int64_t digits = 0;
    if (!node.GetAttribute(ATTR_LSBDigits, v) || !VariantToInt64(v, digits) || digits < 0 || digits > 9) digits = 0;
    if (digits == 0) return std::to_string(n);
    int64_t scale = 1;
    for (int64_t i = 0; i < digits; ++i) scale *= 10;
    const bool negative = n < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string fraction = std::to_string(magnitude % static_cast<uint64_t>(scale));
    fraction.insert(0, static_cast<size_t>(digits) - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / static_cast<uint64_t>(scale)) + "." + fraction;
}

// "Torque Level (MotorAxis.TorqueLevel)": the parameter as its page titles
// it and as the project file names it.
std::string Named(RegNode& node) {
    std::string name;
    node.GetFullName(name);
    TqlVariant title;
    if (node.GetAttribute(ATTR_Title, title) && title.vt == VT_BSTR) {
        std::string text = title.bstrVal;
        const size_t end = text.find_last_not_of(' ');
        text.resize(end == std::string::npos ? 0 : end + 1);
        if (!text.empty()) return text + " (" + name + ")";
    }
    return name;
}

// "outside 1 to 247", or "not one of its choices (1, 2, 3)".
std::string RangeText(RegNode& node, const prange::ParameterRange& range) {
    if (!range.choices.empty()) {
        std::string text = "not one of its choices (";
        for (size_t i = 0; i < range.choices.size(); ++i)
            text += (i ? ", " : "") + std::to_string(range.choices[i].first);
        return text + ")";
    }
    return "outside " + Fixed(node, static_cast<int64_t>(range.min)) + " to " +
           Fixed(node, static_cast<int64_t>(range.max));
}

// The value the parameter keeps in place of n: its default where the range
// admits it, else the limit nearest n, else its first choice.
int64_t KeptInstead(const prange::ParameterRange& range, int64_t n, bool hasDefault, int64_t def) {
    if (hasDefault && range.AdmitsRaw(static_cast<double>(def))) return def;
    if (!range.choices.empty()) return range.choices.front().first;
    return n < range.min ? static_cast<int64_t>(range.min) : static_cast<int64_t>(range.max);
}

// The node's number, as SetValue reads it (an unsigned node's bits kept).
bool NumberOf(RegNode& node, int64_t& n) {
    TqlVariant value;
    if (!node.GetAttribute(ATTR_cvxValue, value) || !IsIntegerKind(value.vt) || !VariantToInt64(value, n)) return false;
    const int type = node.GetDataType();
    if ((type == DTA_UINT16 || type == DTA_UINT32) && n < 0 && (value.vt == VT_I4 || value.vt == VT_INT))
        n = static_cast<uint32_t>(n);
    return true;
}

bool DefaultOf(RegNode& node, int64_t& n) {
    DescNode* desc = node.GetDesc();
    TqlVariant v;
    if (!desc || !desc->GetAttribute(ATTR_DefaultNum, v)) {
        n = 0;
        return true;
    }
    return VariantToInt64(v, n);
}

// Each atomic value the project keeps (downloaded with it, kept in its
// file) whose number lies outside its parameter's range, and is not the
// parameter's default.
void WalkOutOfRange(RegNode* node, bool changedOnly,
                    const std::function<void(RegNode&, int64_t value, const prange::ParameterRange&)>& take) {
    for (const auto& c : node->Children()) {
        auto* child = static_cast<RegNode*>(c.get());
        if (!child->IsAtomic()) {
            WalkOutOfRange(child, changedOnly, take);
            continue;
        }
        if (!child->IsKeptByProject() || (child->GetAccessFlags() & ACCESS_DATA1)) continue;
        // The drive's type is the drive's own, which a download checks
        // against the drive: a number its list does not name (a new
        // project's, another family's drive) is kept as that number.
        if (child->GetId() == RID_DriveType) continue;
        if (changedOnly && child->GetUpdateFlag() != 2) continue;
        int64_t n = 0, def = 0;
        prange::ParameterRange range;
        if (!NumberOf(*child, n) || !NumberRange(*child, range)) continue;
        if (range.AdmitsRaw(static_cast<double>(n))) continue;
        if (DefaultOf(*child, def) && def == n) continue;
        take(*child, n, range);
    }
}

}  // namespace

std::vector<std::string> CoRegistry::ValuesOutOfRange(bool changedOnly) {
    std::vector<std::string> lines;
    Guard guard = Lock();
    if (RegNode* root = GetDataRoot())
        WalkOutOfRange(root, changedOnly, [&lines](RegNode& node, int64_t n, const prange::ParameterRange& range) {
            lines.push_back(Named(node) + ": " + GuardedValues::Shown(&node, ATTR_cvxValue, Fixed(node, n)) + ", " +
                            RangeText(node, range));
        });
    return lines;
}

std::vector<std::string> CoRegistry::TakeBackValuesOutOfRange() {
    std::vector<std::string> lines;
    Guard guard = Lock();
    RegNode* root = GetDataRoot();
    if (!root) return lines;
    // What the limits refused while the file was read: the parameter kept
    // the value it had.
    std::function<void(RegNode*)> refused = [&](RegNode* node) {
        if (!node->RefusedValue().empty()) {
            // The value as the parameter holds numbers, shown at its decimals.
            const std::string& held = node->RefusedValue();
            std::string shown = held;
            char* end = nullptr;
            const long long number = std::strtoll(held.c_str(), &end, 10);
            const bool isNumber = !held.empty() && end && *end == '\0' && held.size() < 19;
            if (isNumber) shown = Fixed(*node, number);
            int64_t def = 0;
            // The parameter's default, which a new project saves (a Modbus
            // Id of 0: no address yet), is the data's own: the parameter
            // holds it, and nothing is told.
            if (!(isNumber && DefaultOf(*node, def) && def == number)) {
                std::string line = Named(*node) + ": " + shown;
                int64_t kept = 0;
                prange::ParameterRange range;
                if (NumberRange(*node, range)) line += ", " + RangeText(*node, range);
                if (NumberOf(*node, kept)) line += "; it keeps " + Fixed(*node, kept);
                lines.push_back(line);
            }
            node->ForgetRefusedValue();
        }
        for (const auto& c : node->Children()) refused(static_cast<RegNode*>(c.get()));
    };
    refused(root);
    std::vector<std::pair<RegNode*, int64_t>> back;
    WalkOutOfRange(root, false, [&](RegNode& node, int64_t n, const prange::ParameterRange& range) {
        int64_t def = 0;
        const bool hasDefault = DefaultOf(node, def);
        const int64_t kept = KeptInstead(range, n, hasDefault, def);
        lines.push_back(Named(node) + ": " + GuardedValues::Shown(&node, ATTR_cvxValue, Fixed(node, n)) + ", " +
                        RangeText(node, range) + "; it keeps " + Fixed(node, kept));
        back.emplace_back(&node, kept);
    });
    for (auto& [node, kept] : back) {
        TqlVariant value;
        node->GetAttribute(ATTR_cvxValue, value);
        const VARTYPE vt = value.vt;
        value = TqlVariant(static_cast<double>(kept));
        try {
            value.ChangeType(vt);
        } catch (...) {
            continue;
        }
        if (FAILED(node->SetAttribute(ATTR_cvxValue, value, static_cast<IDataSubscriber*>(nullptr), TRUE)))
            tqlTraceDlg::PostMsg("[CoRegistry::TakeBackValuesOutOfRange] %s kept its value", Named(*node).c_str());
    }
    for (const std::string& line : lines)
        tqlTraceDlg::PostMsg("[CoRegistry::TakeBackValuesOutOfRange] %s", line.c_str());
    return lines;
}

HRESULT CoRegistry::RefuseValuesOutOfRange(const char* transfer, bool changedOnly) {
    const std::vector<std::string> lines = ValuesOutOfRange(changedOnly);
    if (lines.empty()) return S_OK;
    constexpr size_t kNamed = 12;
    std::string text = std::string("The ") + transfer + " was not started: " +
                       (lines.size() == 1 ? "this value lies" : "these values lie") +
                       " outside the parameter's range, and the drive takes no value outside it:";
    for (size_t i = 0; i < lines.size(); ++i) {
        tqlTraceDlg::PostMsg("[CoRegistry::%s] Outside its range: %s", transfer, lines[i].c_str());
        if (i < kNamed) text += "\n" + lines[i];
    }
    if (lines.size() > kNamed) text += "\n... and " + std::to_string(lines.size() - kNamed) + " more.";
    text += "\n\nNothing was sent to the drive. Type a value within the range on the parameter's page.";
    plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
    return E_REG_OUT_OF_RANGE;
}
