/*
 * Binds the generic instance counter to the PLS collection and its instance placeholder, and
 * registers it under class id 23.
 */
#include "registry/calc/CalcPls.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcPls, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_pls {
const bool kRegistered = RegisterCalcClass<CalcPls>(23);
}  // namespace calc_pls
}

CalcPls::CalcPls() : CalcInstanceCounter("CalcPls", {calc_rid::PLS}, calc_rid::PLSInstance, 0) {}
