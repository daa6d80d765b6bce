/*
 * Turns value texts into numbers for variables that are stored as scaled whole numbers.
 * ReadFixedPoint first gets the variable's decimals, then tries the text as a number through
 * ParseNumber and scales it with ToFixedPoint, and falls back to the selection list otherwise.
 */
#include "registry/VariableText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "corelib/IKor3Variables.h"
#include "registry/DescNode.h"
#include "registry/VariantInt.h"

bool VariableText::ParseNumber(const std::string& text, double& value) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    // Text left over after the number, as in "12 rpm", fails the first test; infinities, NaN and
    // overflow fail the second. value has been overwritten by then, so callers must go by the
    // result.
    return end == t.c_str() + t.size() && std::isfinite(value);
}

// At most one of the loops runs: 1.5 with 2 decimals gives 150, and 1250 with -2 gives 12.5,
// rounded to 13.
double VariableText::ToFixedPoint(double value, int decimals) {
    for (int i = 0; i < decimals; ++i) value *= 10.0;
    for (int i = 0; i > decimals; --i) value /= 10.0;
    return std::round(value);
}

bool VariableText::IsDigits(const std::string& text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string VariableText::Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

VariableText::NumberRead VariableText::ReadFixedPoint(IKor3Variables* variables, int handle, const std::string& text,
                                                      double& value, DescNode* node) {
    TqlVariant v;
    int64_t digits = 0;
    const bool found = node ? node->GetAttribute(ATTR_LSBDigits, v) != FALSE
                            : SUCCEEDED(variables->GetVarHandleAttribute(handle, ATTR_LSBDigits, v));
    // Checked before the text, so a variable without decimals gives NoDecimals even for a valid
    // selection name.
    if (!found || !VariantToInt64(v, digits)) return NumberRead::NoDecimals;
    double number = 0;
    if (!ParseNumber(text, number)) {
        // A number shown through a selection list is written as the name of
        // its selection: that name stands for the selection's number.
        const std::string name = Trim(text);
        int selection = 0, listed = 0;
        if (name.empty() || FAILED(variables->GetSelection(name.c_str(), static_cast<int>(name.size()), selection)) ||
            FAILED(variables->GetSelectionValue(handle, selection, listed)))
            return NumberRead::NotANumber;
        // Not scaled: with LSBDigits 2, a selection whose number is 3 gives 3, while the text "3"
        // gives 300.
        value = listed;
        return NumberRead::Ok;
    }
    value = ToFixedPoint(number, static_cast<int>(digits));
    return NumberRead::Ok;
}
