/*
 * Chooses the units of a time from its TimeBase sibling: CalcUnitsSelector reads the sibling, asks
 * _UnitsFor for an item and writes that as the units selection.
 */
#include "registry/calc/CalcTimeSelection.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcTimeSelection, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_time_selection {
const bool kRegistered = RegisterCalcClass<CalcTimeSelection>(20);
}  // namespace calc_time_selection
}

CalcTimeSelection::CalcTimeSelection() : CalcUnitsSelector("CalcTimeSelection", calc_rid::TimeBase) {}

RegistryIdType CalcTimeSelection::_UnitsFor(int value) const {
    using namespace calc_rid;
    if (value == 1) return UMasterDistance;
    // The first id of the object's own address tells a cam's time from the others.
    if (value == 2) return m_RegAddr[0] == Cam ? RegistryIdType{SecondsD6} : RegistryIdType{Seconds};  // cams: six decimals
    return 0;
}
