/*
 * Hands the Source parameter to the base CalcUnitsSelector and maps a source value to the units
 * item that fits it.
 */
#include "registry/calc/CalcPlsDistSelection.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcPlsDistSelection, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_pls_dist_selection {
const bool kRegistered = RegisterCalcClass<CalcPlsDistSelection>(21);
}  // namespace calc_pls_dist_selection
}

CalcPlsDistSelection::CalcPlsDistSelection() : CalcUnitsSelector("CalcPlsDistSelection", calc_rid::Source) {}

RegistryIdType CalcPlsDistSelection::_UnitsFor(int value) const {
    using namespace calc_rid;
    switch (value) {
    case 1:
    case 2: return UDistance;
    case 3: return UMasterDistance;
    case 4: return SecondsD6;
    // Values outside 1 to 4 yield 0, which is not the id of a units item.
    default: return 0;
    }
}
