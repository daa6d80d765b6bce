// Trimming the end of a text: the one routine for the padded names and
// values of the registry, the device and the user's typing.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// Spaces, and the zero bytes that pad a fixed-size text.
inline constexpr std::string_view kPadding{" \0", 2};
inline constexpr std::string_view kBlanks{" \t"};
inline constexpr std::string_view kBlanksAndPadding{" \t\0", 3};
inline constexpr std::string_view kBlanksAndLineEnds{" \t\r\n"};

// The text without the characters of chars at its end.
inline std::string TrimRight(std::string text, std::string_view chars = " ") {
    const size_t last = text.find_last_not_of(chars);
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

}  // namespace plat
