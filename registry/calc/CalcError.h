// The error list of the option module from the drive's and the module's
// polled error bitmaps, with the drive's trip code after its trip.
#pragma once
#include "registry/calc/CalcFaultReport.h"

class CalcError : public CalcFaultReport {
    CALDX_DECLARE_SERIAL(CalcError)
public:
    CalcError();
    // "Trip Code: <name> (<code>)" for a code with a name, else "Trip Code: <code>".
    static std::string TripText(int code);

protected:
    Shape _Shape() const override;
    RegistryIdType _FaultNames(int registryType) const override;
    const CalcIoInstanceRow* _StaticFaults(int registryType, size_t& count) const override;
    std::string _ExtraLine(int bitmap, int bit) override;
    std::vector<int> _InstancesWithoutNames() const override;
};
