/*
 * Registers an instance counter as class 65 for the Timer collection; the constructor supplies ids
 * and CalcInstanceCounter does the rest.
 */
#include "registry/calc/CalcTimer.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcTimer, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_timer {
const bool kRegistered = RegisterCalcClass<CalcTimer>(65);
}  // namespace calc_timer
}

CalcTimer::CalcTimer() : CalcInstanceCounter("CalcTimer", {calc_rid::Timer}, calc_rid::TimerInstance, 0) {}
