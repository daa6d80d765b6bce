// The units of the alternate-master scaling: those of the parameter that the
// master source points to (its units text, decimals and limits, with a
// minimum of at least 1), or a plain count on the option module when the
// master follows the drive's speed-feedback selector 5. It follows the
// pointed-to parameter's decimals, moving its subscription when the
// source points elsewhere.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcAlternateMaster : public KorBaseCalculationObject {
public:
    CalcAlternateMaster();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    void ReleaseRegistry() override;

private:
    RegistryIdType m_Followed[5] = {0, 0, 0, 0, 0};
};
