/*
 * Chooses the units of a timer time from its TimerTimebase sibling, which CalcUnitsSelector reads
 * before it calls _UnitsFor.
 */
#include "registry/calc/CalcTimerUnitsChange.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcTimerUnitsChange, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_timer_units_change {
const bool kRegistered = RegisterCalcClass<CalcTimerUnitsChange>(66);
}  // namespace calc_timer_units_change
}

CalcTimerUnitsChange::CalcTimerUnitsChange() : CalcUnitsSelector("CalcTimerUnitsChange", calc_rid::TimerTimebase) {}

RegistryIdType CalcTimerUnitsChange::_UnitsFor(int value) const {
    using namespace calc_rid;
    if (value == 1) return UMasterDistance;
    // Six decimals wherever the timer stands, while CalcTimeSelection uses this item for cams
    // only.
    if (value == 2) return SecondsD6;
    return 0;
}
