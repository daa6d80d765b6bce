// Instance counter of the packed control-word collection.
#pragma once
#include "registry/calc/CalcInstanceCounter.h"

class CalcControlWords : public CalcInstanceCounter {
    CALDX_DECLARE_SERIAL(CalcControlWords)
public:
    CalcControlWords();
};
