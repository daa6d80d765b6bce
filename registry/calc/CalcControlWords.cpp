#include "registry/calc/CalcControlWords.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcControlWords, KorBaseCalculationObject, 0xFFFF)

namespace {
const bool kRegistered = RegisterCalcClass<CalcControlWords>(70);
}

CalcControlWords::CalcControlWords() : CalcInstanceCounter("CalcControlWords", {calc_rid::PackedBits, calc_rid::ControlWord}, calc_rid::ControlWordInstance, 34) {}
