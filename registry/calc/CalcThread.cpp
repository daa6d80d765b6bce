#include "registry/calc/CalcThread.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcThread, KorBaseCalculationObject, 0xFFFF)

namespace {
const bool kRegistered = RegisterCalcClass<CalcThread>(28);
}

CalcThread::CalcThread() : CalcInstanceCounter("CalcThread", {calc_rid::UserProgramThread}, calc_rid::UserPrgThreadInstance, 0) {}
