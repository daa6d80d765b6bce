/*
 * Registers this channel type as calculation class 44; beyond its ids, its behaviour is that of
 * the base class.
 */
#include "registry/calc/CalcRkAnalogOut.h"

#include "registry/calc/CalcMaker.h"

namespace {
namespace calc_rk_analog_out {
const bool kRegistered = RegisterCalcClass<CalcRkAnalogOut>(44);
}  // namespace calc_rk_analog_out
}

CalcRkAnalogOut::CalcRkAnalogOut()
    : CalcRkAnalogChannel("CalcRkAnalogOut", {0x5088, 0x91FF, 0x21BC /* ModuleSource */, {0x5180, 0x5181}}) {}
