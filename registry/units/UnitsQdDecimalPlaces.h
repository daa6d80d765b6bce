// The decimal-places list of the register-mapped drives (units item
// UnitsQdDecimalPlaces, 0 to 4 places).
#pragma once
#include "registry/units/UnitsDecimalPlaces.h"

class UnitsQdDecimalPlaces : public UnitsDecimalPlaces {
    CALDX_DECLARE_SERIAL(UnitsQdDecimalPlaces)
public:
    UnitsQdDecimalPlaces();
};
