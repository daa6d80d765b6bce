// Instance counter of the motion-profiler collection.
#pragma once
#include "registry/calc/CalcInstanceCounter.h"

class CalcProfiles : public CalcInstanceCounter {
    CALDX_DECLARE_SERIAL(CalcProfiles)
public:
    CalcProfiles();

protected:
    // From interface revision 13 on, a reported 4 profiles count as 2.
    unsigned _AdoptedCount(unsigned n) override;
};
