// Creates once, on the drive families, one named instance per output function
// and per output line that the drive model has, for the wiring pages.
#pragma once
#include "registry/calc/CalcIoFunctions.h"

class CalcKorOutputFunctions : public CalcIoFunctions {
    CALDX_DECLARE_SERIAL(CalcKorOutputFunctions)
public:
    CalcKorOutputFunctions();
};
