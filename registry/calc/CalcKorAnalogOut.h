// The scaling of an analog output of the module family and the Vyx-P
// drives: the chosen source points the channel's source variable at its
// parameter, whose units, decimals and limits the channel's scaling takes.
#pragma once
#include "registry/calc/CalcAnalogChannel.h"

#include <string>

class CalcKorAnalogOut : public CalcAnalogChannel {
public:
    CalcKorAnalogOut();
    int Invoke() override;
    // The full name of the variable a fixed source stands for; "" for the
    // custom source (4) and for values that name no source.
    static std::string SourceVariable(long source);
};
