// The analog-input node: bandwidth, scale and offset of the drive's analog input.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdAnalogInput : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19032;
    UAppQdAnalogInput(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdAnalogInput() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
