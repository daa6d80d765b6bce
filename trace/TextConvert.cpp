/*
 * These conversions keep no state of their own; only the trail texts reach outside, to the shared
 * message table. Fixed-point numbers are formatted and parsed digit by digit around a '.', and
 * StringToFloat reports failure as a message id that can be given to a box. Both address list
 * readers run the same parser, ParseAddresses, and differ in the callback that stores each number:
 * ConvertAddress drops duplicates, ConvertStringToArray keeps them. The callback also enforces the
 * size limit, by returning false to stop the parse.
 */
#include "trace/TextConvert.h"

#include "platform/clocale.h"
#include "trace/MessageBoxes.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

// The whole result is built before it is assigned, so text may point into out itself.
void Quote(const char* text, std::string& out) { out = std::string("'") + (text ? text : "") + "'"; }

void GetWatchWndTrailString(int item, std::string& out) {
    UINT id = 0;
    // Only the low 16 bits choose the text, so 65626 (65536 + 90) gives the same one as 90.
    switch (item & 0xFFFF) {
        case 89: case 92: id = 14410; break;
        case 90: id = 14411; break;
        case 91: id = 14412; break;
        case 162: case 164: id = 14413; break;
        case 163: case 165: id = 14414; break;
        case 166: id = 14415; break;
        case 479: id = 14403; break;
        case 480: id = 14404; break;
        case 481: case 868: id = 14405; break;
        case 782: id = 14408; break;
        case 783: id = 14407; break;
        case 786: id = 14409; break;
        case 787: id = 14406; break;
        default: break;
    }
    // An item without a text clears out, so nothing from an earlier call stays in it.
    out = id ? LoadMessageString(id) : std::string();
}

// Works byte by byte, ignoring case: blank becomes 0, A to Z become 1 to 26, and 0 to 9 become 27
// to 36. "A1" followed by two blanks (0x41312020) gives 0x011C0000, as '1' is 28. The first
// character stays in the highest byte and so weighs most in a comparison.
int ConvertRevision2Binary(int packed) {
    uint32_t in = static_cast<uint32_t>(packed), result = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        int c = std::toupper(static_cast<int>((in >> shift) & 0xFF));
        int code;
        if (c >= '0' && c <= '9') code = c - '0' + 27;
        else if (c == ' ') code = 0;
        else code = c - 64;
        // The mask keeps a negative code, from a character below '@' that is neither digit nor
        // blank, out of the neighbouring bytes.
        result |= static_cast<uint32_t>(code & 0xFF) << shift;
    }
    return static_cast<int>(result);
}

// The pattern is a letter, a digit, then a letter, digit or blank, then a digit or blank. Both
// cases pass, as ConvertRevision2Binary folds them.
int IsValidRevision(int packed) {
    uint32_t v = static_cast<uint32_t>(packed);
    auto ch = [&](int i) { return static_cast<int>((v >> (24 - 8 * i)) & 0xFF); };
    auto letter = [](int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](int c) { return c >= '0' && c <= '9'; };
    return letter(ch(0)) && digit(ch(1)) && (letter(ch(2)) || digit(ch(2)) || ch(2) == ' ') &&
                   (digit(ch(3)) || ch(3) == ' ')
               ? 1
               : 0;
}

std::string FloatToString(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    // The largest double has 309 digits before the point; with the point, 40 decimals and the
    // terminator that is 351 characters, which fits buf.
    if (decimals > 40) decimals = 40;
    if (!std::isfinite(value)) value = 0;
    // D: the digits rounded to the fraction digits, without leading zeros;
    // P: the position of the decimal point in D; S: the sign.
    bool negative = std::signbit(value);
    char buf[400];
    {
        // snprintf takes the decimal separator from the locale, while the code below searches for
        // '.'.
        plat::CNumericScope c;
        std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    }
    std::string text = buf;
    size_t point = text.find('.');
    std::string intPart = point == std::string::npos ? text : text.substr(0, point);
    std::string digits = intPart + (point == std::string::npos ? "" : text.substr(point + 1));
    int p = static_cast<int>(intPart.size());
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    // Each zero removed moves the point one place left. For 0.05 with two decimals, digits "005"
    // and p = 1 become "5" and p = -1.
    p -= static_cast<int>(lead);
    // A value that rounds to zero is a plain "0", without sign or decimals: -0.001 with two
    // decimals gives "0", not "-0.00".
    if (digits.empty()) return "0";
    std::string out = negative ? "-" : "";
    if (p < 0) {
        // Puts back the zeros between the point and the first digit: "5" with p = -1 becomes
        // "0.05".
        out += "0." + std::string(static_cast<size_t>(-p), '0');
        return out + digits;
    }
    out += digits.substr(0, static_cast<size_t>(p));
    if (decimals != 0) {
        if (p == 0) out += "0";
        out += ".";
    }
    return out + digits.substr(static_cast<size_t>(p));
}

void FloatToString(char* out, size_t size, double value, int decimals) {
    if (out == nullptr || size == 0) return;
    std::string s = FloatToString(value, decimals);
    size_t n = std::min(s.size(), size - 1);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

// Characters are checked before structure, so "1-x" reports 14128 and not 14129. A null text or a
// bad character leaves the outputs untouched; later errors leave them at 0.
int StringToFloat(const char* text, double* value, int* decimals) {
    if (text == nullptr) return 14098;
    for (const char* p = text; *p; ++p)
        if (!std::strchr("0123456789+-.", *p)) return 14128;
    double v = 0, divisor = 1;
    int dec = 0;
    if (value) *value = 0;
    if (decimals) *decimals = 0;
    bool negative = false, point = false, anyDigit = false;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == '+' || c == '-') {
            if (p != text) return 14129;
            negative = c == '-';
        } else if (c == '.') {
            if (point) return 14129;
            point = true;
        } else {
            anyDigit = true;
            v = v * 10 + (c - '0');
            if (point) {
                ++dec;
                divisor *= 10;
            }
        }
    }
    if (!anyDigit) return 14098;
    // Digits are gathered as a whole number and divided once, which avoids adding up a rounding
    // error per decimal: "12.5" is 125 / 10 with dec = 1.
    v /= divisor;
    if (negative) v = -v;
    if (value) *value = v;
    if (decimals) *decimals = dec;
    return 0;
}

namespace {

// Calls add(n) for every number and range member of text, in order; stops
// and returns false when add returns false.
template <typename Add>
bool ParseAddresses(const std::string& text, Add add) {
    // "1,3-5,8" yields 1, 3, 4, 5, 8. A '-' opens a range only directly after a number, and a
    // number must follow it at once; any other character merely separates, so "3 - 5" yields just
    // 3 and 5. A falling range such as "5-3" yields its two ends, and "1-3-5" runs on from 3
    // without repeating it.
    size_t i = 0;
    const size_t n = text.size();
    bool haveNumber = false, rangeOpen = false;
    DWORD last = 0, rangeStart = 0;
    while (i < n) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            uint64_t v = 0;
            while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
                v = v * 10 + static_cast<uint64_t>(text[i] - '0');
                if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;  // numbers saturate at 32 bits
                ++i;
            }
            DWORD number = static_cast<DWORD>(v);
            if (rangeOpen && number > rangeStart) {
                // The start was already added as a number and the end is added below. Stopping
                // before number also lets the loop end when number is 0xFFFFFFFF, where k <=
                // number would always hold.
                for (DWORD k = rangeStart + 1; k < number; ++k)
                    if (!add(k)) return false;
            }
            if (!add(number)) return false;
            rangeOpen = false;
            haveNumber = true;
            last = number;
            continue;
        }
        if (text[i] == '-' && haveNumber) {
            rangeOpen = true;
            rangeStart = last;
        } else {
            rangeOpen = false;
        }
        haveNumber = false;
        ++i;
    }
    return true;
}

}  // namespace

// Adds to what list already holds, and numbers present before the call count as duplicates too.
// single is the sole entry of the resulting list, or -1 when there are none or several; it is set
// even when the limit stopped the parse.
BOOL ConvertAddress(const std::string& text, std::vector<DWORD>& list, int& single, size_t maxCount) {
    std::unordered_set<DWORD> present(list.begin(), list.end());
    bool ok = ParseAddresses(text, [&](DWORD v) {
        // Tested before the limit, so a repeated number does not fail a full list.
        if (present.count(v)) return true;
        if (list.size() >= maxCount) return false;
        list.push_back(v);
        present.insert(v);
        return true;
    });
    single = list.size() == 1 ? static_cast<int>(list[0]) : -1;
    return ok ? TRUE : FALSE;
}

BOOL ConvertStringToArray(const std::string& text, std::vector<DWORD>& list, size_t maxCount) {
    bool ok = ParseAddresses(text, [&](DWORD v) {
        if (list.size() >= maxCount) return false;
        list.push_back(v);
        return true;
    });
    return ok ? TRUE : FALSE;
}

// Ranges are not rebuilt: a list read from "3-5" is written as "3,4,5". Returns the number of
// entries, 0 with an empty text for an empty list.
int MakeCommaSeperatedList(const std::vector<DWORD>& list, std::string& out) {
    out.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += ",";
        out += std::to_string(list[i]);
    }
    return static_cast<int>(list.size());
}
