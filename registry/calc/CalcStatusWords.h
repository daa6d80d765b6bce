// Instance counter of the packed status-word collection.
#pragma once
#include "registry/calc/CalcInstanceCounter.h"

class CalcStatusWords : public CalcInstanceCounter {
    CALDX_DECLARE_SERIAL(CalcStatusWords)
public:
    CalcStatusWords();
};
