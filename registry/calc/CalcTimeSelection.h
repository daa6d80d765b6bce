// A time as a master distance on the master's time base (1), in seconds on time (2).
#pragma once
#include "registry/calc/CalcUnitsSelector.h"

class CalcTimeSelection : public CalcUnitsSelector {
    CALDX_DECLARE_SERIAL(CalcTimeSelection)
public:
    CalcTimeSelection();

protected:
    RegistryIdType _UnitsFor(int value) const override;
};
