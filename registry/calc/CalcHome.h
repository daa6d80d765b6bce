// The calculated offset of a home of the module family: the distance the
// axis travels while it stops from the home velocity, computed with the
// fixed-point steps of the device's own stop calculation; and the key data
// of the home's initiate parameter.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcHome : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcHome)
public:
    CalcHome();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

    struct Input {
        int timeBase;  // 1 master, 2 time
        unsigned short distDecimals, velDecimals, accelDecimals;
        unsigned short masterAccelDecimals, masterVelDecimals, masterDistDecimals;
        double charDistance, charLength;  // as stored
        double velocity, deceleration;    // as stored
        int velTimeScale, accelTimeScale;
        int scalingEnable;
        double velocityScale;
    };
    // The signed offset in the units written to cvxCalculatedOffset (stored
    // with the distance decimals on time, whole units on the master).
    static int StopOffset(const Input& in);

private:
    unsigned short m_nDistDecimals = 0, m_nVelDecimals = 0, m_nAccelDecimals = 0;
    unsigned short m_nMasterAccelDecimals = 0, m_nMasterVelDecimals = 0, m_nMasterDistDecimals = 0;
    int m_nTimeBase = 0;
};
