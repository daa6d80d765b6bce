#include "registry/calc/CalcTimer.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcTimer, KorBaseCalculationObject, 0xFFFF)

namespace {
const bool kRegistered = RegisterCalcClass<CalcTimer>(65);
}

CalcTimer::CalcTimer() : CalcInstanceCounter("CalcTimer", {calc_rid::Timer}, calc_rid::TimerInstance, 0) {}
