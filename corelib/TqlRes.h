// An item of text (or another value) with numbered 32-bit attributes. A new
// item has attribute 0 with value 0. Assigning one item to another copies
// the value and then sets every attribute of the source in the target;
// attributes that only the target has remain.
#pragma once
#include "platform/wintypes.h"

#include <map>

template <typename T>
class TqlRes {
public:
    TqlRes() { m_Attributes[0] = 0; }
    TqlRes(const TqlRes& other) : TqlRes() { *this = other; }
    explicit TqlRes(const T& value) : TqlRes() { m_Value = value; }
    virtual ~TqlRes() = default;

    TqlRes& operator=(const TqlRes& other) {
        if (&other == this) return *this;
        m_Value = other.m_Value;
        for (const auto& [key, value] : other.m_Attributes) m_Attributes[key] = value;
        return *this;
    }

    T& GetValue() { return m_Value; }
    const T& GetValue() const { return m_Value; }
    void SetValue(const T& value) { m_Value = value; }

    void SetAttribute(DWORD key, DWORD value) { m_Attributes[key] = value; }
    // TRUE and the value when the key is present.
    BOOL LookupAttribute(DWORD key, DWORD& value) const {
        auto it = m_Attributes.find(key);
        if (it == m_Attributes.end()) return FALSE;
        value = it->second;
        return TRUE;
    }
    // The value, 0 when the key is missing.
    DWORD GetAttribute(DWORD key) const {
        DWORD value = 0;
        LookupAttribute(key, value);
        return value;
    }
    BOOL RemoveAttribute(DWORD key) { return m_Attributes.erase(key) ? TRUE : FALSE; }
    void RemoveAllAttributes() { m_Attributes.clear(); }
    const std::map<DWORD, DWORD>& Attributes() const { return m_Attributes; }

    T m_Value{};
    std::map<DWORD, DWORD> m_Attributes;
};
