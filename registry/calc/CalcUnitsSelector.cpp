#include "registry/calc/CalcUnitsSelector.h"

#include "registry/RegistryIds.h"

CalcUnitsSelector::CalcUnitsSelector(const char* className, RegistryIdType sibling) : m_sibling(sibling) {
    m_strClassName = className;
    m_table = {{0, 0, 0, 0, 32000, 0x3FF, {}}, {1, 1, 0, 0, 32000, 0x3FF, {}}, {-1, 0, 0, 0, 0, 0, {}}};
}

HRESULT CalcUnitsSelector::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcUnitsSelector::Invoke() {
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) {
        // The own address up to its end (an id whose top nibble is 0); the
        // sibling replaces the last id in row 1.
        unsigned n = 0;
        while (n < MAX_REGISTRY_DEPTH && (m_RegAddr[n] & 0xF000) != 0) {
            m_table[0].address[n] = m_RegAddr[n];
            m_table[1].address[n] = m_RegAddr[n];
            ++n;
        }
        if (n > 0) m_table[1].address[n - 1] = m_sibling;
        _AquirePublishers(m_table.data());
    }
    short value = 0;
    _Read(1, value, ATTR_cvxValue);
    if (RegistryIdType units = _UnitsFor(value)) _Write(0, static_cast<int>(units), ATTR_UnitsSelection);
    _ExitInvoke();
    return 1;
}
