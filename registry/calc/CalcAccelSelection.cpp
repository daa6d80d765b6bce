/*
 * Ties the CalcUnitsSelector base to the TimeBase item and supplies its mapping from a value to
 * the units item of an acceleration.
 */
#include "registry/calc/CalcAccelSelection.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcAccelSelection, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_accel_selection {
const bool kRegistered = RegisterCalcClass<CalcAccelSelection>(17);
}  // namespace calc_accel_selection
}

CalcAccelSelection::CalcAccelSelection() : CalcUnitsSelector("CalcAccelSelection", calc_rid::TimeBase) {}

RegistryIdType CalcAccelSelection::_UnitsFor(int value) const {
    using namespace calc_rid;
    if (value == 1) return UMasterAcceleration;
    if (value == 2) return UAccel;
    // A value other than 1 or 2 names no units item.
    return 0;
}
