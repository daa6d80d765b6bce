// The velocity node: overspeed, maximum motor speed and in-motion velocity.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdVelocity : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19004;
    UAppQdVelocity(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdVelocity() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;
};
