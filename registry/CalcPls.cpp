/*
 * Registers an instance counter for PLS under class number 23 while static objects are being
 * initialised.
 */
#include "registry/CalcPls.h"

#include "registry/CalcMaker.h"
#include "registry/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcPls, KorBaseCalculationObject, 0xFFFF)

namespace {
const bool kRegistered = RegisterCalcClass<CalcPls>(23);
}

CalcPls::CalcPls() : CalcInstanceCounter("CalcPls", {calc_rid::PLS}, calc_rid::PLSInstance, 0) {}
