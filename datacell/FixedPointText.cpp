/*
 * Formats by cutting the decimal digit string, so no floating-point rounding occurs.
 */
#include "datacell/FixedPointText.h"

std::string FixedPointText(uint64_t magnitude, bool negative, int decimals) {
    std::string digits = std::to_string(magnitude);
    size_t d = decimals > 0 ? static_cast<size_t>(decimals) : 0;
    // Padding guarantees a whole digit: 5 with 2 decimals becomes "005", then "0.05".
    if (digits.size() < d + 1) digits.insert(0, d + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - d);
    std::string fraction = digits.substr(digits.size() - d);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string text = negative && magnitude != 0 ? "-" : "";
    text += whole;
    if (!fraction.empty()) text += "." + fraction;
    return text;
}
