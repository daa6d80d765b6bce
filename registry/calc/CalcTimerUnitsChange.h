// A timer time as a master distance (timer time base 1) or in seconds (2).
#pragma once
#include "registry/calc/CalcUnitsSelector.h"

class CalcTimerUnitsChange : public CalcUnitsSelector {
    CALDX_DECLARE_SERIAL(CalcTimerUnitsChange)
public:
    CalcTimerUnitsChange();

protected:
    RegistryIdType _UnitsFor(int value) const override;
};
