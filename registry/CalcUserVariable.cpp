/*
 * Registers the instance counter of the user variables under class number 24 during static
 * initialisation, before the class is needed.
 */
#include "registry/CalcUserVariable.h"

#include "registry/CalcMaker.h"
#include "registry/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcUserVariable, KorBaseCalculationObject, 0xFFFF)

namespace {
const bool kRegistered = RegisterCalcClass<CalcUserVariable>(24);
}

CalcUserVariable::CalcUserVariable() : CalcInstanceCounter("CalcUserVariable", {calc_rid::UserVariables}, calc_rid::UserVariablesInstance, 0) {}
