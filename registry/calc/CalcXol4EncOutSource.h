// The encoder-simulation source of the option module's encoder-output
// slots: the slot whose module the drive simulates, written to each slot
// with an encoder module whose output source is set to simulation (7).
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcXol4EncOutSource : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcXol4EncOutSource)
public:
    CalcXol4EncOutSource();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
