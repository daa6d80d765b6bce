// The fault list of the drive families (Wyi, Wyb, Vyx-B, Vyx-I, Ovm,
// Kor2Ovd) from their polled fault bitmap, whose bits map to fault numbers.
#pragma once
#include "registry/calc/CalcFaultReport.h"

class CalcKorFaults : public CalcFaultReport {
    CALDX_DECLARE_SERIAL(CalcKorFaults)
public:
    CalcKorFaults();
    // The fault number of a bit of the drive's fault bitmap (0: none).
    static int FaultOfBit(int bit);

protected:
    Shape _Shape() const override;
    RegistryIdType _FaultNames(int registryType) const override;
    const CalcIoInstanceRow* _StaticFaults(int registryType, size_t& count) const override;
    int _ValueOfBit(int bitmap, int bit) const override;
    std::string _ExtraLine(int bitmap, int bit) override;
};
