// Instance counter of the capture collection.
#pragma once
#include "registry/calc/CalcInstanceCounter.h"

class CalcCapture : public CalcInstanceCounter {
    CALDX_DECLARE_SERIAL(CalcCapture)
public:
    CalcCapture();
};
