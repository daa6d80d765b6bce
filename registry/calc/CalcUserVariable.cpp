#include "registry/calc/CalcUserVariable.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcUserVariable, KorBaseCalculationObject, 0xFFFF)

namespace {
const bool kRegistered = RegisterCalcClass<CalcUserVariable>(24);
}

CalcUserVariable::CalcUserVariable() : CalcInstanceCounter("CalcUserVariable", {calc_rid::UserVariables}, calc_rid::UserVariablesInstance, 0) {}
