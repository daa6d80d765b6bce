/*
 * Registers class id 25 and sets up the CalcInstanceCounter base, which holds the behaviour, for
 * the Capture collection and its instance id.
 */
#include "registry/calc/CalcCapture.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcCapture, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_capture {
const bool kRegistered = RegisterCalcClass<CalcCapture>(25);
}  // namespace calc_capture
}

CalcCapture::CalcCapture() : CalcInstanceCounter("CalcCapture", {calc_rid::Capture}, calc_rid::CaptureInstance, 0) {}
