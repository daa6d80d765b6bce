// The units assistant: whenever a unit parameter changes it recomputes the
// recommended decimal places of the master-distance, distance and velocity
// units (option-module family, each when its automatic-decimals switch is
// on) and, for every registry type, the highest motor speed the user units
// can express, flagged with a warning when it limits the motor's own.
// A step whose inputs are zero or not finite is skipped.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcUnitsAssist : public KorBaseCalculationObject {
public:
    CalcUnitsAssist();
    ~CalcUnitsAssist() override;
    int Invoke() override { return 0; }
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};

class CalcUnitsAssistKor3 : public CalcUnitsAssist {
public:
    CalcUnitsAssistKor3();
    ~CalcUnitsAssistKor3() override;
    int Invoke() override;
    // The decimal places that show value / (divisor × factor) with about
    // `decimals` significant digits; 0 to 6. Returns `decimals` (limited)
    // when the quotient is zero or not finite.
    static unsigned int _GetRecommendedDP(double value, double divisor, unsigned int factor, unsigned int decimals);

private:
    bool ReadD(unsigned row, double& value);
};
