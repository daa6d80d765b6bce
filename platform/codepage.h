// Windows-1252, the code page of the program's texts, files and devices,
// converted to and from Unicode at the GUI boundary and in resource modules.
//
// Every one of the 256 bytes maps to one Unicode code point and back: the
// five positions that the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control with the same number, so any byte
// string survives a round trip. Code points that the code page cannot hold
// become '?'; so does every byte of malformed UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace plat {

char32_t Cp1252ToUnicode(unsigned char c);
// The byte for a code point, or '?' when the code page has none.
char UnicodeToCp1252(char32_t u);

std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text);
std::u16string Cp1252ToUtf16(std::string_view text);
// Surrogate pairs count as one character (which the code page cannot hold).
std::string Utf16ToCp1252(std::u16string_view text);

}  // namespace plat
