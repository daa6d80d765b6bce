// The alternate-mode node: pulse following, or velocity or torque from an external reference.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdAltMode : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19400;
    UAppQdAltMode(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdAltMode() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
