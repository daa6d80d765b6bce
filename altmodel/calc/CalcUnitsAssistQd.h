// The units assistant of the register-mapped families: this family derives
// no unit settings, so it has no work of its own.
#pragma once
#include "projmodel/diag/CalcUnitsAssist.h"

class CalcUnitsAssistQd : public CalcUnitsAssist {
public:
    CalcUnitsAssistQd();
    ~CalcUnitsAssistQd() override;
    int Invoke() override { return 1; }
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
