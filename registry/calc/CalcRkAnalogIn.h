// The scaling of an analog input of the option module: the channel's limits
// take the units of the parameter that its ModuleDestination points to.
#pragma once
#include "registry/calc/CalcRkAnalogChannel.h"

class CalcRkAnalogIn : public CalcRkAnalogChannel {
public:
    CalcRkAnalogIn();
};
