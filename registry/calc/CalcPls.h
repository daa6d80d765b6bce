// Instance counter of the PLS collection.
#pragma once
#include "registry/calc/CalcInstanceCounter.h"

class CalcPls : public CalcInstanceCounter {
    CALDX_DECLARE_SERIAL(CalcPls)
public:
    CalcPls();
};
