// Gives the option module's menu value the decimal places of its "Decimal"
// setting.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcRkMenu : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcRkMenu)
public:
    CalcRkMenu();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
