// A PLS distance in the units of the PLS source: axis distance (1, 2), master distance (3) or time (4).
#pragma once
#include "registry/calc/CalcUnitsSelector.h"

class CalcPlsDistSelection : public CalcUnitsSelector {
    CALDX_DECLARE_SERIAL(CalcPlsDistSelection)
public:
    CalcPlsDistSelection();

protected:
    RegistryIdType _UnitsFor(int value) const override;
};
