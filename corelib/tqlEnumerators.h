// The selection list (value/name pairs) of a parameter, read once from its
// units object (attribute ATTR_cvxUnitsObject) through a publisher, a
// registry address or a variable handle. A failed read gives an empty list.
#pragma once
#include "corelib/IDataPublisher.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/IUnitsObject.h"

#include <string>
#include <vector>

class tqlEnumerators {
public:
    tqlEnumerators(IDataPublisher* publisher, IDataSubscriber* subscriber);
    tqlEnumerators(IDataPublisher* publisher, HWND window);
    tqlEnumerators(IRegistry* registry, RegistryIdType* address);
    tqlEnumerators(IKor3Variables* variables, int handle);
    virtual ~tqlEnumerators() = default;

    unsigned short GetSize() const { return static_cast<unsigned short>(m_Values.size()); }
    std::string GetString(unsigned long value) const;
    std::string GetString(int value) const { return GetString(static_cast<unsigned long>(static_cast<uint32_t>(value))); }
    std::string GetString(unsigned short value) const { return GetString(static_cast<unsigned long>(value)); }
    int GetOffset(unsigned long value) const;
    // 0 at or above the size; a negative index throws CInvalidArgException.
    unsigned long GetValue(int index) const;
    // "" for -1 and at or above the size; other negatives throw.
    std::string operator[](int index) const;

protected:
    void _LoadEnums(IUnitsObject* units);
    void _LoadFrom(HRESULT readResult, const TqlVariant& value);

    std::vector<std::string> m_Names;
    std::vector<uint32_t> m_Values;
};
