// The value that the description readers hand out for one attribute record.
// It holds one of the numeric kinds or a text, as the attribute's value type
// selects; an attribute without a value in the tables leaves it unchanged.
#pragma once
#include <cstdint>
#include <string>

class DbValue {
public:
    enum Kind { EMPTY, I2, UI2, I4, UI4, UI1, TEXT };

    Kind GetKind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == EMPTY; }
    void Clear() { m_kind = EMPTY; m_num = 0; m_text.clear(); }

    void SetShort(int16_t v) { Set(I2, v); }
    void SetUShort(uint16_t v) { Set(UI2, v); }
    void SetInt(int32_t v) { Set(I4, v); }
    void SetUInt(uint32_t v) { Set(UI4, v); }
    void SetUChar(uint8_t v) { Set(UI1, v); }
    void SetText(const char* text) {
        m_kind = TEXT;
        m_num = 0;
        m_text = text ? text : "";
    }

    // The numeric value widened to 64 bits (0 for text and empty).
    int64_t AsInt64() const { return m_num; }
    const std::string& AsText() const { return m_text; }

    bool operator==(const DbValue& o) const {
        return m_kind == o.m_kind && m_num == o.m_num && m_text == o.m_text;
    }

private:
    void Set(Kind k, int64_t v) {
        m_kind = k;
        m_num = v;
        m_text.clear();
    }
    Kind m_kind = EMPTY;
    int64_t m_num = 0;
    std::string m_text;
};
