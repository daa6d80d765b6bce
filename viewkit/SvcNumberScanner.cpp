/*
 * Sorts an entry into a token class by trying a list of regular expressions in order, and turns
 * the text of a numeric class into a double. Value does not check its text again, so it has to be
 * given the class that Classify found for the same text. The expressions are compiled once, at the
 * first use.
 */
#include "viewkit/SvcNumberScanner.h"

#include <cmath>
#include <cstdlib>
#include <regex>

namespace {

struct Rule {
    std::regex re;
    int cls;
};

const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules = [] {
        // An exponent may have a minus but no plus, so 1e+5 ends as Other.
        const std::string uint = "[0-9]+", udec = "[0-9]*\\.[0-9]+", exp = "[eE]-?[0-9]+";
        std::vector<std::pair<std::string, int>> src = {
            {uint, SvcNumberScanner::UInt},
            {"-" + uint, SvcNumberScanner::NegInt},
            {udec, SvcNumberScanner::UDec},
            {"-" + udec, SvcNumberScanner::NegDec},
            {uint + exp, SvcNumberScanner::UIntExp},
            {udec + exp, SvcNumberScanner::UDecExp},
            {"-" + uint + exp, SvcNumberScanner::NegIntExp},
            {"-" + udec + exp, SvcNumberScanner::NegDecExp},
            {"-?\\.?|-?[0-9]+\\.|-?(" + uint + "|" + udec + ")[eE]-?", SvcNumberScanner::Incomplete},
            {"[a-z]+[0-9]*", SvcNumberScanner::Word},
        };
        std::vector<Rule> out;
        for (auto& [pattern, cls] : src) out.push_back({std::regex(pattern, std::regex::ECMAScript), cls});
        return out;
    }();
    return rules;
}

}  // namespace

int SvcNumberScanner::Classify(const std::string& text) {
    if (text.size() > kMaxToken) return Other;
    for (const Rule& r : Rules()) {
        // The whole text has to match: 12e fails the integer rules and goes on to Incomplete.
        if (std::regex_match(text, r.re)) return r.cls;
    }
    return Other;
}

std::optional<double> SvcNumberScanner::Value(const std::string& text, int cls) {
    switch (cls) {
        case UIntExp:
        case UDecExp:
        case NegDecExp:
        case NegIntExp: {
            // -1.5e3 is split at the e into -1.5 and 3, which gives -1500.
            size_t e = text.find_first_of("eE");
            double mantissa = std::strtod(text.substr(0, e).c_str(), nullptr);
            long n = std::strtol(text.c_str() + e + 1, nullptr, 10);
            return mantissa * std::pow(10.0, static_cast<double>(n));
        }
        case UDec:
        case UInt:
        case NegDec:
        case NegInt:
            return std::strtod(text.c_str(), nullptr);
        default:
            return std::nullopt;
    }
}
