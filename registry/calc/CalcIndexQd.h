// The profile results and the calculated stopping offset of one index of
// the register-mapped drive families, in the drive's user units (distance
// scale, decimals, and a time base of seconds or minutes).
#pragma once
#include "corelib/KorBaseCalculationObject.h"
#include "registry/calc/CalcIndexProfile.h"

class CalcIndexQd : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcIndexQd)
public:
    CalcIndexQd();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

    // The distance the drive travels while stopping from velocity at
    // deceleration (stored values with their decimals), as a stored value
    // with the distance decimals, rounded up; 0 when either is 0. With a
    // time base of 60 the velocity is per minute and the deceleration the
    // time in ms to change speed by 1000 units per minute.
    static int CalculatedOffset(double velocity, double deceleration, int timeBase, unsigned short distDecimals,
                                unsigned short velDecimals, unsigned short accelDecimals);

private:
    CalcIndexProfile m_Profile;
};
