/*
 * Registers the counter of packed status-word instances under class number 71 during static
 * initialisation, and gives its base the ids to use.
 */
#include "registry/CalcStatusWords.h"

#include "registry/CalcMaker.h"
#include "registry/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcStatusWords, KorBaseCalculationObject, 0xFFFF)

namespace {
const bool kRegistered = RegisterCalcClass<CalcStatusWords>(71);
}

CalcStatusWords::CalcStatusWords() : CalcInstanceCounter("CalcStatusWords", {calc_rid::PackedBits, calc_rid::StatusWord}, calc_rid::StatusWordInstance, 34) {}
