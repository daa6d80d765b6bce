// The motor node: the motor's data and encoder settings.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdMotor : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19347;
    UAppQdMotor(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdMotor() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
