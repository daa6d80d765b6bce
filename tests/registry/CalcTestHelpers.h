// Helpers of the calculation-object tests: values set and read by dotted
// name on a registry built from the shipped description data.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/registry/RegistryFixture.h"

inline void SetByName(CoRegistry& reg, const std::string& name, int value) {
    TqlVariant v(value);
    ASSERT_EQ(reg.SetAttribute(name.c_str(), ATTR_cvxValue, v), S_OK) << name;
}

inline int64_t IntByName(CoRegistry& reg, const std::string& name, AttributeIdEnum attribute = ATTR_cvxValue) {
    TqlVariant v;
    int64_t n = INT64_MIN;
    if (SUCCEEDED(reg.GetAttribute(name.c_str(), attribute, v))) VariantToInt64(v, n);
    return n;
}

inline std::string TextByName(CoRegistry& reg, const std::string& name, AttributeIdEnum attribute = ATTR_cvxValue) {
    TqlVariant v;
    if (FAILED(reg.GetAttribute(name.c_str(), attribute, v))) return "<missing " + name + ">";
    try {
        std::string text = v.GetText();  // fixed-length texts are padded with spaces
        return text.substr(0, text.find_last_not_of(' ') + 1);
    } catch (...) {
        return "<not text>";
    }
}
