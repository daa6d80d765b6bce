/*
 * Chooses the units of a velocity from its TimeBase sibling: the base class reads the setting, and
 * _UnitsFor turns 1 into master units and 2 into user units.
 */
#include "registry/calc/CalcVelSelection.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcVelSelection, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_vel_selection {
const bool kRegistered = RegisterCalcClass<CalcVelSelection>(18);
}  // namespace calc_vel_selection
}

CalcVelSelection::CalcVelSelection() : CalcUnitsSelector("CalcVelSelection", calc_rid::TimeBase) {}

RegistryIdType CalcVelSelection::_UnitsFor(int value) const {
    using namespace calc_rid;
    if (value == 1) return UMasterVelocity;
    if (value == 2) return UVelocity;
    return 0;
}
