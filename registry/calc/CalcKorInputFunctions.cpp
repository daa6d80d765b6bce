/*
 * Registers the calculation under class id 54 and hands the base CalcIoFunctions its two
 * collections, each as an object id, an instance placeholder and the CalcIoInstances member that
 * belongs to it.
 */
#include "registry/calc/CalcKorInputFunctions.h"

#include "registry/calc/CalcMaker.h"

CALDX_IMPLEMENT_SERIAL(CalcKorInputFunctions, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_kor_input_functions {
const bool kRegistered = RegisterCalcClass<CalcKorInputFunctions>(54);
}  // namespace calc_kor_input_functions
}

CalcKorInputFunctions::CalcKorInputFunctions()
    : CalcIoFunctions("CalcKorInputFunctions", {0x509E /* InputFunction */, 0xA1FF, &CalcIoInstances::InputFunctions},
                      {0x509F /* InputLine */, 0x99FF, &CalcIoInstances::InputLines}) {}
