// The calculated offset of the home of the register-mapped drive families:
// the distance the drive travels while it stops from the home velocity.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcHomeQd : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcHomeQd)
public:
    CalcHomeQd();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
