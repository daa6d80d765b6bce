/*
 * Registers an instance counter as class 24 for the UserVariables collection; the constructor only
 * supplies ids, and the counting is done by CalcInstanceCounter.
 */
#include "registry/calc/CalcUserVariable.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcUserVariable, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_user_variable {
const bool kRegistered = RegisterCalcClass<CalcUserVariable>(24);
}  // namespace calc_user_variable
}

CalcUserVariable::CalcUserVariable() : CalcInstanceCounter("CalcUserVariable", {calc_rid::UserVariables}, calc_rid::UserVariablesInstance, 0) {}
