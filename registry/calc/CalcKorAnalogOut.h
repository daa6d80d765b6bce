// The scaling of an analog output of the module family and the Vyx-P
// drives: the chosen source points the channel's source variable at its
// parameter, whose units, decimals and limits the channel's scaling takes.
#pragma once
#include "registry/calc/CalcAnalogChannel.h"

class CalcKorAnalogOut : public CalcAnalogChannel {
public:
    CalcKorAnalogOut();
    int Invoke() override;
};
