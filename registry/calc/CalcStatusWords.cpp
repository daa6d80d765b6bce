/*
 * Registers an instance counter as class 71 and binds it to the StatusWord collection inside
 * PackedBits; CalcInstanceCounter does the counting.
 */
#include "registry/calc/CalcStatusWords.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcStatusWords, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_status_words {
const bool kRegistered = RegisterCalcClass<CalcStatusWords>(71);
}  // namespace calc_status_words
}

CalcStatusWords::CalcStatusWords() : CalcInstanceCounter("CalcStatusWords", {calc_rid::PackedBits, calc_rid::StatusWord}, calc_rid::StatusWordInstance, 34) {}
