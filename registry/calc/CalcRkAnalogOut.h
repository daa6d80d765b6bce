// The scaling of an analog output of the option module: the channel's limits
// take the units of the parameter that its ModuleSource points to.
#pragma once
#include "registry/calc/CalcRkAnalogChannel.h"

class CalcRkAnalogOut : public CalcRkAnalogChannel {
public:
    CalcRkAnalogOut();
};
