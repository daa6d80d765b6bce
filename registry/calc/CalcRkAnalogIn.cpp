#include "registry/calc/CalcRkAnalogIn.h"

#include "registry/calc/CalcMaker.h"

namespace {
const bool kRegistered = RegisterCalcClass<CalcRkAnalogIn>(43);
}

CalcRkAnalogIn::CalcRkAnalogIn()
    : CalcRkAnalogChannel("CalcRkAnalogIn", {0x5089, 0x92FF, 0x229E /* ModuleDestination */, {0x517E, 0x517F}}) {}
