// The torque node: the torque limit and levels and the peak torque.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdTorque : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19006;
    UAppQdTorque(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdTorque() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
