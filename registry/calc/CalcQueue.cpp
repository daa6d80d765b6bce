/*
 * Binds the generic instance counter to the queue collection and its instance placeholder, and
 * registers it under class id 27.
 */
#include "registry/calc/CalcQueue.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcQueue, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_queue {
const bool kRegistered = RegisterCalcClass<CalcQueue>(27);
}  // namespace calc_queue
}

CalcQueue::CalcQueue() : CalcInstanceCounter("CalcQueue", {calc_rid::Queue}, calc_rid::QueueInstance, 0) {}
