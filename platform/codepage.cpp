/*
 * Converts text between Windows-1252 and UTF-8 or UTF-16. Characters pass through Cp1252ToUnicode
 * or UnicodeToCp1252, which keep the number outside 0x80 to 0x9F and use kHigh or its inverse for
 * the rest; only ASCII runs in UTF-8 input are copied directly. Malformed or unmappable input
 * turns into '?', so a conversion reports no failure but can lose text.
 */
#include "platform/codepage.h"

#include <array>
#include <map>

namespace plat {

namespace {

// 0x80..0x9F; undefined positions hold their own number (C1 controls).
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Built from kHigh on the first call, so both directions follow one table: entry 0, U+20AC, maps
// back to 0x80.
const std::map<char32_t, unsigned char>& Reverse() {
    static const std::map<char32_t, unsigned char> m = [] {
        std::map<char32_t, unsigned char> r;
        for (int i = 0; i < 32; ++i) r.emplace(kHigh[static_cast<size_t>(i)], static_cast<unsigned char>(0x80 + i));
        return r;
    }();
    return m;
}

// Each continuation byte carries six bits and the lead byte the rest: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80u];
    return c;
}

char UnicodeToCp1252(char32_t u) {
    // U+0080 to U+009F must go to the map: U+0081 is found there as itself, but U+0080 is not in
    // kHigh and gives '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    auto it = Reverse().find(u);
    return it == Reverse().end() ? '?' : static_cast<char>(it->second);
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            // A run of ASCII goes over whole.
            size_t end = i + 1;
            while (end < n && static_cast<unsigned char>(text[end]) < 0x80) ++end;
            out.append(text.data() + i, end - i);
            i = end;
            continue;
        }
        int len = 0;
        char32_t u = 0;
        // A stray continuation byte, or a lead byte of 0xF8 and above, matches no pattern and
        // leaves len at 0, which marks it malformed.
        if ((b & 0xE0) == 0xC0) { len = 2; u = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { len = 3; u = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { len = 4; u = b & 0x07; }
        // Checked before the loop, so a sequence cut off by the end of the text is never read past
        // it.
        bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            else u = (u << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed.
        static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by sequence length: C1 81 decodes to 0x41, below the 0x80 that two bytes
        // need, and is refused.
        if (ok && (u < kMin[len] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))) ok = false;
        if (!ok) {
            out += '?';
            // Skips only one byte, so decoding resumes at the next possible lead; a final E2 82
            // gives two '?'.
            ++i;
            continue;
        }
        out += UnicodeToCp1252(u);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Every kHigh value fits in 16 bits, so each byte yields exactly one unit.
    for (char c : text) out += static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Steps over the low half too, so a pair gives one '?' and not two.
            ++i;
            out += '?';
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            out += '?';
            continue;
        }
        out += UnicodeToCp1252(c);
    }
    return out;
}

}  // namespace plat
