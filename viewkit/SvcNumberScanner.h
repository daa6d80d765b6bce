// Classifies a whole entry into one token class, so that the validating edit
// box can tell a finished number from one still being typed.
#pragma once
#include <optional>
#include <string>

class SvcNumberScanner {
public:
    enum Class : int {
        Other = 0,
        UIntExp = 1,         // 12e3
        UDecExp = 2,         // 1.5e-3
        UDec = 3,            // .5, 1.25
        UInt = 4,            // 12
        NegDecExp = 5,       // -1.5e3
        NegDec = 6,          // -0.5
        NegIntExp = 7,       // -1e3
        NegInt = 8,          // -12
        Incomplete = 11,     // "", "-", ".", "1.", "1e", "-1e-"
        Word = 13,           // abc12
    };
    // Longer texts are never numbers (class Other).
    static constexpr size_t kMaxToken = 512;

    // The class of the whole text (without the newline the box appends).
    static int Classify(const std::string& text);
    // The number a text of a numeric class stands for; none for other classes.
    static std::optional<double> Value(const std::string& text, int cls);
};
