// The value-to-text map of a selection list kept by the combo-box and
// list-box controls: each insertion records the text of its value (a later
// one replaces it). Values keep all 32 bits.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class SvcValueTexts {
public:
    void Set(uint32_t value, const std::string& text) { m_textOf[value] = text; }
    std::optional<std::string> TextOf(uint32_t value) const {
        auto it = m_textOf.find(value);
        if (it == m_textOf.end()) return std::nullopt;
        return it->second;
    }
    void Clear() { m_textOf.clear(); }

private:
    std::unordered_map<uint32_t, std::string> m_textOf;
};
