// An acceleration in master units on the master's time base (1), in user units on time (2).
#pragma once
#include "registry/calc/CalcUnitsSelector.h"

class CalcAccelSelection : public CalcUnitsSelector {
    CALDX_DECLARE_SERIAL(CalcAccelSelection)
public:
    CalcAccelSelection();

protected:
    RegistryIdType _UnitsFor(int value) const override;
};
