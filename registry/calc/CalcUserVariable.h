// Instance counter of the user-variable collection.
#pragma once
#include "registry/calc/CalcInstanceCounter.h"

class CalcUserVariable : public CalcInstanceCounter {
    CALDX_DECLARE_SERIAL(CalcUserVariable)
public:
    CalcUserVariable();
};
