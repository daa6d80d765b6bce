// The motion model of one cam instance: its distance, velocity and
// accelerations split between an acceleration and a deceleration segment as
// for an index. It writes nothing to the registry; the model is what the
// cam pages read from it.
#pragma once
#include "registry/calc/CalcIndex.h"

class CalcCam : public CalcIndex {
    CALDX_DECLARE_SERIAL(CalcCam)
public:
    CalcCam();
    int Invoke() override;

    const CalcIndexProfile& GetProfile() const { return m_Profile; }
    // The master's counts per revolution as last read (0 on time).
    int GetMasterCounts() const { return m_nMasterCounts; }

private:
    int m_nMasterCounts = 0;
};
