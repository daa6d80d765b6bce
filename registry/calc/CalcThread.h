// Instance counter of the user-program thread collection.
#pragma once
#include "registry/calc/CalcInstanceCounter.h"

class CalcThread : public CalcInstanceCounter {
    CALDX_DECLARE_SERIAL(CalcThread)
public:
    CalcThread();
};
