/*
 * Maps the value of a timer's time base to a unit id, for a selector class registered under number
 * 66.
 */
#include "registry/CalcTimerUnitsChange.h"

#include "registry/CalcMaker.h"
#include "registry/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcTimerUnitsChange, KorBaseCalculationObject, 0xFFFF)

namespace {
const bool kRegistered = RegisterCalcClass<CalcTimerUnitsChange>(66);
}

CalcTimerUnitsChange::CalcTimerUnitsChange() : CalcUnitsSelector("CalcTimerUnitsChange", calc_rid::TimerTimebase) {}

// Values other than 1 and 2 give 0.
RegistryIdType CalcTimerUnitsChange::_UnitsFor(int value) const {
    using namespace calc_rid;
    return value == 1 ? UMasterDistance : value == 2 ? SecondsD6 : 0;
}
