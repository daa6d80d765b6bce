// A registry built from the shipped description data with its units objects
// made by the default factory and run once, as a document has them.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/registry/RegistryFixture.h"

inline std::unique_ptr<CoRegistry> MakeUnitsRegistry(RegTypeEnum type = REG_KOR3, int rev = 28) {
    auto reg = MakeRegistry(type, rev);
    reg->_InvokeNewCalcObjects();
    reg->_InvokeAllCalcs(1);
    return reg;
}

// The units object of a units item (no reference added).
inline IUnitsObject* UnitsOf(CoRegistry& reg, int key) {
    ICalculationObject* object = nullptr;
    if (FAILED(reg.GetCalculationObject(key, &object)) || !object) return nullptr;
    void* units = nullptr;
    object->QueryInterface(IID_IUnitsObject, &units);
    return static_cast<IUnitsObject*>(units);
}

inline IDataPublisher* UnitsPublisherOf(CoRegistry& reg, int key) {
    ICalculationObject* object = nullptr;
    if (FAILED(reg.GetCalculationObject(key, &object)) || !object) return nullptr;
    void* publisher = nullptr;
    object->QueryInterface(IID_IDataPublisher, &publisher);
    return static_cast<IDataPublisher*>(publisher);
}

inline std::string Format(IUnitsObject* units, int value, int flags = 1, int digits = -1) {
    std::string text = "<unchanged>";
    if (units) units->FormatValue(value, text, flags, digits);
    return text;
}

inline HRESULT SetByName(CoRegistry& reg, const char* name, TqlVariant value, AttributeIdEnum id = ATTR_cvxValue) {
    return reg.SetAttribute(name, id, value);
}

inline std::string TextByName(CoRegistry& reg, const char* name, AttributeIdEnum id = ATTR_cvxValue) {
    TqlVariant v;
    if (FAILED(reg.GetAttribute(name, id, v)) || v.vt == VT_EMPTY) return "<none>";
    std::string text = v.GetText();
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline int64_t IntByName(CoRegistry& reg, const char* name, AttributeIdEnum id = ATTR_cvxValue) {
    TqlVariant v;
    int64_t n = INT64_MIN;
    if (SUCCEEDED(reg.GetAttribute(name, id, v))) VariantToInt64(v, n);
    return n;
}

// The (value, name) pairs of a list, walked as the page lists do.
inline std::vector<std::pair<int, std::string>> ListOf(IUnitsObject* units, int flags = 1) {
    std::vector<std::pair<int, std::string>> out;
    POSITION position = nullptr;
    if (!units || FAILED(units->GetHeadPosition(position))) return out;
    while (position) {
        int value = 0;
        std::string name;
        HRESULT hr = units->GetNext(position, value, name, flags);
        out.emplace_back(value, name);
        if (FAILED(hr)) break;
    }
    return out;
}
