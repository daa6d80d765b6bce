/*
 * Passes 0x51E8 to the decimal-places base, which does the work.
 */
#include "registry/units/UnitsQdDecimalPlaces.h"

CALDX_IMPLEMENT_SERIAL(UnitsQdDecimalPlaces, UnitsDecimalPlaces, 0xFFFF)

UnitsQdDecimalPlaces::UnitsQdDecimalPlaces() : UnitsDecimalPlaces(0x51E8) { m_strClassName = "UnitsQdDecimalPlaces"; }
