// Keeps the bit-register instances equal to the user's count and the bit
// instances at 32 per register. Adopts the reported number of registers
// as the user's count when it changed by other means.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcBitRegister : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcBitRegister)
public:
    CalcBitRegister();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

private:
    unsigned m_nRegisters = 0;
    unsigned m_nBits = 0;
};
