// What a test reads of a compiled program: its line messages and the words
// of its code, and whether the code names a registry path.
#pragma once
#include "projmodel/programs/UApp3ProgramBase.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace compiled {

// A program's line messages, one line each.
inline std::string Messages(UApp3ProgramBase& program) {
    std::string all;
    for (const auto& r : program.Lines().Records())
        if (!r.message.empty()) all += std::to_string(r.line) + ": " + r.message + "\n";
    return all;
}

// The 16-bit words of program code, high byte first.
inline std::vector<uint16_t> CodeWords(const std::string& code) {
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < code.size(); i += 2)
        words.push_back(static_cast<uint16_t>(static_cast<unsigned char>(code[i]) << 8 |
                                              static_cast<unsigned char>(code[i + 1])));
    return words;
}

// Whether the code's words hold the registry path (object, instance, item)
// word after word, as the code names a variable.
inline bool NamesPath(const std::vector<uint16_t>& words, const std::vector<uint16_t>& path) {
    return std::search(words.begin(), words.end(), path.begin(), path.end()) != words.end();
}

}  // namespace compiled
