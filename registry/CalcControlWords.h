// Instance counter of the packed control-word collection.
#pragma once
#include "registry/CalcInstanceCounter.h"

class CalcControlWords : public CalcInstanceCounter {
    CALDX_DECLARE_SERIAL(CalcControlWords)
public:
    CalcControlWords();
};
