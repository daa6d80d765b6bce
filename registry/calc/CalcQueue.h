// Instance counter of the queue collection.
#pragma once
#include "registry/calc/CalcInstanceCounter.h"

class CalcQueue : public CalcInstanceCounter {
    CALDX_DECLARE_SERIAL(CalcQueue)
public:
    CalcQueue();
};
