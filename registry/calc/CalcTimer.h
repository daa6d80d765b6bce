// Instance counter of the timer collection.
#pragma once
#include "registry/calc/CalcInstanceCounter.h"

class CalcTimer : public CalcInstanceCounter {
    CALDX_DECLARE_SERIAL(CalcTimer)
public:
    CalcTimer();
};
