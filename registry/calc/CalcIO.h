// Removes the placeholder instances that the description tables put into
// I/O collections: instance 0 of a module or drive I/O collection, and the
// connector instances of the option module's connectors. It watches
// nothing and runs only when the registry runs it.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcIO : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcIO)
public:
    CalcIO();
    int Invoke() override;
};
