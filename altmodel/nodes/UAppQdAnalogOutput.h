// The analog-output node: source, offset and scale of the drive's two analog output channels.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdAnalogOutput : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19016;
    UAppQdAnalogOutput(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdAnalogOutput() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
