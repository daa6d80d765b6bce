// The analog-output node with a user range: per channel the scale-and-offset and the min/max settings. Its page is the one its help id names (4460).
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdAnalogOutputWyb : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19016;
    UAppQdAnalogOutputWyb(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdAnalogOutputWyb() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
