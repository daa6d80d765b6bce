/*
 * Registers this channel type as calculation class 43 and hands the base class the registry ids it
 * works on.
 */
#include "registry/calc/CalcRkAnalogIn.h"

#include "registry/calc/CalcMaker.h"

namespace {
namespace calc_rk_analog_in {
const bool kRegistered = RegisterCalcClass<CalcRkAnalogIn>(43);
}  // namespace calc_rk_analog_in
}

CalcRkAnalogIn::CalcRkAnalogIn()
    : CalcRkAnalogChannel("CalcRkAnalogIn", {0x5089, 0x92FF, 0x229E /* ModuleDestination */, {0x517E, 0x517F}}) {}
