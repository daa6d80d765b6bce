// The fault list of the module family and the Vyx-P drives from their two
// polled fault bitmaps, with the sub-faults of some faults.
#pragma once
#include "registry/calc/CalcFaultReport.h"

class CalcFaults : public CalcFaultReport {
    CALDX_DECLARE_SERIAL(CalcFaults)
public:
    CalcFaults();

protected:
    Shape _Shape() const override;
    RegistryIdType _FaultNames(int registryType) const override;
    const CalcIoInstanceRow* _StaticFaults(int registryType, size_t& count) const override;
    std::string _ExtraLine(int bitmap, int bit) override;
};
