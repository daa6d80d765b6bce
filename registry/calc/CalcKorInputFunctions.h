// Creates once, on the drive families, one named instance per input function
// and per input line that the drive model has, for the wiring pages.
#pragma once
#include "registry/calc/CalcIoFunctions.h"

class CalcKorInputFunctions : public CalcIoFunctions {
    CALDX_DECLARE_SERIAL(CalcKorInputFunctions)
public:
    CalcKorInputFunctions();
};
