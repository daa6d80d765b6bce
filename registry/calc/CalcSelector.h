// Keeps the select-line instances of the selector equal to LinesUsed and
// its selection instances at 2^LinesUsed, and publishes the number of
// selections as cvxOutputLines.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcSelector : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcSelector)
public:
    CalcSelector();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

private:
    unsigned m_nLines = 0;
    unsigned m_nSelections = 0;
};
