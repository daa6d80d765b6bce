// Gives the value of one user variable the decimal places of its "Decimal"
// setting.
#pragma once
#include <vector>

#include "corelib/KorBaseCalculationObject.h"

class CalcUserVariableInstance : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcUserVariableInstance)
public:
    CalcUserVariableInstance();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

private:
    std::vector<CalcPublisherItem> m_table;  // row 0 names this object's own variable
};
