/*
 * Binds the instance counter to the motion profilers and adjusts the count it adopts.
 */
#include "registry/calc/CalcProfiles.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcProfiles, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_profiles {
const bool kRegistered = RegisterCalcClass<CalcProfiles>(33);
}  // namespace calc_profiles
}

CalcProfiles::CalcProfiles() : CalcInstanceCounter("CalcProfiles", {calc_rid::MotionProfiler}, calc_rid::MotionProfilerInstance, 13) {}

unsigned CalcProfiles::_AdoptedCount(unsigned n) {
    RevEnum rev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    if (m_pIRegistry) m_pIRegistry->GetInterfaceRev(rev, baseRev);
    // Without a registry rev stays 0 and the count passes unchanged. At revision 13 a count of 4
    // becomes 2, while 3 stays 3.
    return (n == 4 && rev > 12) ? 2 : n;
}
