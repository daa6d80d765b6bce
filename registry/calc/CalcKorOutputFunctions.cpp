/*
 * Registers the calculation under class id 55 and hands the base CalcIoFunctions the output
 * counterparts, each as an object id, an instance placeholder and the CalcIoInstances member that
 * belongs to it.
 */
#include "registry/calc/CalcKorOutputFunctions.h"

#include "registry/calc/CalcMaker.h"

CALDX_IMPLEMENT_SERIAL(CalcKorOutputFunctions, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_kor_output_functions {
const bool kRegistered = RegisterCalcClass<CalcKorOutputFunctions>(55);
}  // namespace calc_kor_output_functions
}

CalcKorOutputFunctions::CalcKorOutputFunctions()
    : CalcIoFunctions("CalcKorOutputFunctions", {0x50A3 /* OutputFunction */, 0x9BFF, &CalcIoInstances::OutputFunctions},
                      {0x50A4 /* OutputLine */, 0x9DFF, &CalcIoInstances::OutputLines}) {}
