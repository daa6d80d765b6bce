// Keeps the units object of a parameter in step with a sibling setting: a
// velocity on the master's time base is in master units, on time in user
// units per time unit. Row 0 is the object's own node, row 1 the sibling;
// both are filled from the node's address at the first run, in this
// object's own copy of the table.
#pragma once
#include <vector>

#include "corelib/KorBaseCalculationObject.h"

class CalcUnitsSelector : public KorBaseCalculationObject {
public:
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

protected:
    CalcUnitsSelector(const char* className, RegistryIdType sibling);
    // The units item for a value of the sibling; 0 leaves the units alone.
    virtual RegistryIdType _UnitsFor(int value) const = 0;

private:
    std::vector<CalcPublisherItem> m_table;
    RegistryIdType m_sibling;
};
