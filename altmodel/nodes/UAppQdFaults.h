// The faults node: the fault enables and power-up counters, and while online the count of every fault and the fault log read from the drive.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdFaults : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19010;
    UAppQdFaults(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdFaults() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
