/*
 * Registers class id 70 and sets up the CalcInstanceCounter base with a collection path of two
 * levels, PackedBits and then ControlWord.
 */
#include "registry/calc/CalcControlWords.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcControlWords, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_control_words {
const bool kRegistered = RegisterCalcClass<CalcControlWords>(70);
}  // namespace calc_control_words
}

CalcControlWords::CalcControlWords() : CalcInstanceCounter("CalcControlWords", {calc_rid::PackedBits, calc_rid::ControlWord}, calc_rid::ControlWordInstance, 34) {}
