/*
 * Registers an instance counter as class 28 for UserProgramThread; the constructor only supplies
 * ids, and the base class does the work.
 */
#include "registry/calc/CalcThread.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcThread, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_thread {
const bool kRegistered = RegisterCalcClass<CalcThread>(28);
}  // namespace calc_thread
}

CalcThread::CalcThread() : CalcInstanceCounter("CalcThread", {calc_rid::UserProgramThread}, calc_rid::UserPrgThreadInstance, 0) {}
