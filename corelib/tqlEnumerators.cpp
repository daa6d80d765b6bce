/*
 * Loads value and name pairs from a units object into two parallel vectors and answers lookups by
 * value or by index. Each constructor reads the same attribute from a different source and passes
 * the result to _LoadFrom, which unpacks the object and has _LoadEnums walk it. A null source or a
 * failed read leaves the list empty without an error.
 */
#include "corelib/tqlEnumerators.h"

#include "corelib/COleException.h"

tqlEnumerators::tqlEnumerators(IDataPublisher* publisher, IDataSubscriber* subscriber) {
    if (!publisher) return;
    TqlVariant v;
    HRESULT hr = publisher->GetAttribute(subscriber, ATTR_cvxUnitsObject, v);
    _LoadFrom(hr, v);
}

tqlEnumerators::tqlEnumerators(IDataPublisher* publisher, HWND window) {
    if (!publisher) return;
    TqlVariant v;
    HRESULT hr = publisher->GetAttribute(window, ATTR_cvxUnitsObject, v);
    _LoadFrom(hr, v);
}

tqlEnumerators::tqlEnumerators(IRegistry* registry, RegistryIdType* address) {
    if (!registry || !address) return;
    TqlVariant v;
    HRESULT hr = registry->GetAttribute(static_cast<const RegistryIdType*>(address), ATTR_cvxUnitsObject, v);
    _LoadFrom(hr, v);
}

tqlEnumerators::tqlEnumerators(IKor3Variables* variables, int handle) {
    if (!variables) return;
    TqlVariant v;
    HRESULT hr = variables->GetVarHandleAttribute(handle, ATTR_cvxUnitsObject, v);
    _LoadFrom(hr, v);
}

void tqlEnumerators::_LoadFrom(HRESULT readResult, const TqlVariant& value) {
    if (FAILED(readResult)) return;
    IUnknown* unknown = nullptr;
    try {
        // The conversion throws when the variant holds no such interface.
        unknown = static_cast<IUnknown*>(value);
    } catch (const COleException&) {
        return;  // not a units object
    }
    if (!unknown) return;
    // The cast makes no QueryInterface call, so the attribute must really hold an IUnitsObject.
    _LoadEnums(static_cast<IUnitsObject*>(unknown));
    unknown->Release();  // the reference the conversion gave
}

void tqlEnumerators::_LoadEnums(IUnitsObject* units) {
    POSITION position = nullptr;
    if (FAILED(units->GetHeadPosition(position))) return;
    // GetNext moves position on; null ends the list.
    while (position) {
        int value = 0;
        std::string name;
        HRESULT hr = units->GetNext(position, value, name, 1);
        // Both vectors must grow together, as an index found in m_Values is used in m_Names.
        m_Values.push_back(static_cast<uint32_t>(value));
        m_Names.push_back(name);
        if (FAILED(hr)) break;
    }
}

std::string tqlEnumerators::GetString(unsigned long value) const {
    int i = GetOffset(value);
    return i < 0 ? std::string() : m_Names[static_cast<size_t>(i)];
}

int tqlEnumerators::GetOffset(unsigned long value) const {
    for (size_t i = 0; i < m_Values.size(); ++i)
        if (m_Values[i] == static_cast<uint32_t>(value)) return static_cast<int>(i);
    return -1;
}

unsigned long tqlEnumerators::GetValue(int index) const {
    if (index < 0) throw CInvalidArgException();
    if (static_cast<size_t>(index) >= m_Values.size()) return 0;
    return m_Values[static_cast<size_t>(index)];
}

std::string tqlEnumerators::operator[](int index) const {
    // -1 is what GetOffset returns for an unknown value, so its result can be passed straight in.
    if (index == -1) return {};
    if (index < 0) throw CInvalidArgException();
    if (static_cast<size_t>(index) >= m_Names.size()) return {};
    return m_Names[static_cast<size_t>(index)];
}
