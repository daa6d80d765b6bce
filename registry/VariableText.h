// Reading the value texts of parameter files and scripts: numbers (scaled
// to a parameter's fixed point), digit strings and trimmed texts.
#pragma once
#include <string>

class DescNode;
class IKor3Variables;

class VariableText {
public:
    enum class NumberRead { Ok, NoDecimals, NotANumber };
    // A number text for a numeric variable, in its fixed point (its
    // LSBDigits, which it must have); or the name of a selection of the
    // variable's selection list, which gives that selection's number. node,
    // when given, is the handle's node, whose LSBDigits are read directly.
    static NumberRead ReadFixedPoint(IKor3Variables* variables, int handle, const std::string& text, double& value,
                                     DescNode* node = nullptr);
    // The whole text, blanks around it aside, as a decimal number; false for
    // an empty text or one with anything else in it.
    static bool ParseNumber(const std::string& text, double& value);
    // The number times 10 to the power decimals, rounded to the nearest
    // whole number (halves away from zero).
    static double ToFixedPoint(double value, int decimals);
    // True when every character is a decimal digit (the empty text too).
    static bool IsDigits(const std::string& text);
    // The text without blanks and tabs at either end.
    static std::string Trim(const std::string& text);
};
