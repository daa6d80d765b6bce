// The makers of the units classes in the calculation-object factory, by
// support-class id. The default factory gets them when the library loads.
#pragma once
#include "registry/calc/CalcClassFactory.h"

class UnitsClassTable {
public:
    static void Register(CalcClassFactory& factory);
};
